// netchart: the traffic of the last 600 minutes (or, with "2", 150 hours) of
// netst.log as a 620 by 140 picture, a BMP (or with --png a PNG) on standard
// output or, with -o FILE, put in place of FILE once it is complete.
#include "common/clock.h"
#include "common/fail.h"
#include "common/output.h"
#include "common/settings.h"
#include "common/start.h"
#include "netchart/bitmap/bitmap.h"
#include "netchart/chart.h"
#include "netchart/columns.h"
#include "netchart/paths.h"
#include "netchart/traffic.h"

static std::string Usage();

int main(int argc, char** argv) {
    using namespace netchart;
    common::StartRun(argc, argv, "netchart", Usage, paths::kHome, paths::kPanelFiles, paths::kLog,
                     bitmap::kPictureOptions);
    // The options leave the parameters that are judged as they always were.
    const common::Parameters parameters(argc, argv, bitmap::kPictureOptions);
    bitmap::RefusePictureAtTerminal(parameters, "netchart");
    const common::Settings settings = common::LoadSettings(paths::kSettings);
    LinkReceive = settings.link_receive;
    LinkTransmit = settings.link_transmit;
    ChartMode = -1;
    if (!LoadTrafficLog()) return 1;
    // The log is read before the parameter is judged: without a log the
    // message says so, whatever the parameter.
    SettleChartMode(parameters.RestCount(), parameters.RestVector());
    if (ChartMode != 1 && ChartMode != 2) {
        common::WriteStdout("Incorrect parameter(could be \"1\" or \"2\").\n");
        return 1;
    }
    common::Output out(parameters.Value("-o"));
    DrawTrafficChart(common::EpochSeconds(), out, bitmap::FormatOf(parameters));
    out.Commit();
    return 0;
}

static std::string Usage() {
    return "Usage: netchart [1 | 2] [--png] [-o FILE]\n"
           "Reads the traffic log " +
           netchart::paths::kLog +
           "\n"
           "from its end, only as far back as the samples it keeps reach, and writes\n"
           "a 620 by 140 BMP of its traffic to standard output: the last 600 minutes,\n"
           "one column a minute (1, the default), or the last 150 hours, one column\n"
           "a quarter of an hour (2). Writes a message instead, and ends with exit\n"
           "status 1, when the log is missing or the parameter is wrong.\n" +
           bitmap::kPictureOptionsUsage + "See netchart(1) and moxbrel(7).\n";
}
