// mxexport: the newest readings of netst.log and tempst.log for Prometheus'
// node exporter (textfile collector), or with --openmetrics their whole
// history for a backfill.
#include "common/output.h"
#include "common/start.h"
#include "mxexport/exposition.h"
#include "mxexport/paths.h"
#include "mxexport/readings.h"
#include "mxexport/request.h"

static std::string Usage();
static mxexport::Flush FlushTo(common::Output& output);

int main(int argc, char** argv) {
    using namespace mxexport;
    common::StartRun(argc, argv, "mxexport", Usage, paths::kHome, paths::kPanelFiles,
                     paths::kTrafficLog, kOptions, MostOutput);
    const common::Parameters parameters(argc, argv, kOptions);
    const Request request = SettleRequest(parameters);
    // Both logs are read before the output is opened: a log that cannot be
    // read ends the run with the output file as it was.
    if (request.openmetrics) {
        const History history = LoadHistory();
        common::Output output(parameters.Value(common::kOutputOption.name));
        WriteOpenMetrics(history, request.since, FlushTo(output));
        output.Commit();
        return 0;
    }
    const Newest newest = LoadNewest();
    common::Output output(parameters.Value(common::kOutputOption.name));
    WriteTextfile(newest, FlushTo(output));
    output.Commit();
    return 0;
}

// Each piece of the exposition goes out through the output's one checked
// write, and is emptied for the next.
static mxexport::Flush FlushTo(common::Output& output) {
    return [&output](std::string& text) {
        output.Write(text);
        text.clear();
    };
}

static std::string Usage() {
    return "Usage: mxexport [--openmetrics [--since EPOCH]] [-o FILE]\n"
           "Reads the traffic log " +
           mxexport::paths::kTrafficLog + "\nand the temperature log " +
           mxexport::paths::kTemperatureLog +
           "\n"
           "and writes their newest readings in the Prometheus text format, for the\n"
           "node exporter's textfile collector; with --openmetrics, the whole history\n"
           "of both in OpenMetrics, for promtool tsdb create-blocks-from openmetrics\n"
           "(--since EPOCH: only samples stamped EPOCH or later). Standard output, or\n"
           "with -o FILE a fresh file that replaces FILE once it is complete.\n"
           "See mxexport(1) and moxbrel(7).\n";
}
