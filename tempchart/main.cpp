// tempchart: the current UTC day's three temperatures as a 1460 by 220
// picture, one column a minute: a BMP (or with --png a PNG) on standard
// output or, with -o FILE, put in place of FILE once it is complete.
#include "common/clock.h"
#include "common/output.h"
#include "common/start.h"
#include "netchart/bitmap/bitmap.h"
#include "tempchart/chart.h"
#include "tempchart/paths.h"
#include "tempchart/samples.h"

using namespace tempchart;

static std::string Usage();

int main(int argc, char** argv) {
    common::StartRun(argc, argv, "tempchart", Usage, paths::kHome, paths::kPanelFiles, paths::kLog,
                     bitmap::kPictureOptions);
    // Parameters other than the options are ignored, as they always were.
    const common::Parameters parameters(argc, argv, bitmap::kPictureOptions);
    bitmap::RefusePictureAtTerminal(parameters, "tempchart");
    if (!LoadTemperatureLog()) return 1;
    TempColumnMinutes = 1;
    common::Output out(parameters.Value("-o"));
    // Each pass reads the clock afresh.
    DrawTemperatureSeries(3, kSeries3Colour, common::EpochSeconds());
    DrawTemperatureSeries(2, kSeries2Colour, common::EpochSeconds());
    DrawTemperatureSeries(1, kSeries1Colour, common::EpochSeconds());
    ComposeTemperatureFrame();
    WriteTemperatureBitmap(out, bitmap::FormatOf(parameters));
    out.Commit();
    return 0;
}

static std::string Usage() {
    return "Usage: tempchart [--png] [-o FILE]\n"
           "Reads the temperature log " +
           paths::kLog +
           "\n"
           "from its end, only as far back as the samples it keeps reach, and writes\n"
           "a 1460 by 220 BMP of the current UTC day's three temperatures to\n"
           "standard output, one column a minute. Writes a message instead, and\n"
           "ends with exit status 1, when the log is missing. Parameters other\n"
           "than --help, --version and the options are ignored.\n" +
           bitmap::kPictureOptionsUsage + "See tempchart(1) and moxbrel(7).\n";
}
