// netchart: the traffic of the last 600 minutes (or, with "2", 150 hours) of
// netst.log as a 620 by 140 bitmap on standard output.
#include "common/clock.h"
#include "common/fail.h"
#include "common/start.h"
#include "netchart/chart.h"
#include "netchart/paths.h"
#include "netchart/traffic.h"

static std::string Usage();

int main(int argc, char** argv) {
    common::StartRun(argc, argv, "netchart", Usage, netchart::paths::kHome);
    using namespace netchart;
    ChartMode = -1;
    if (!LoadTrafficLog()) return 1;
    // The whole log is read before the parameter is judged.
    SettleChartMode(argc, argv);
    if (ChartMode == 1 || ChartMode == 2)
        DrawTrafficChart(common::EpochSeconds());
    else
        common::WriteStdout("Incorrect parameter(could be \"1\" or \"2\").\n");
    return ChartMode == 1 || ChartMode == 2 ? 0 : 1;
}

static std::string Usage() {
    return "Usage: netchart [1 | 2]\n"
           "Reads the whole traffic log " +
           netchart::paths::kLog +
           "\n"
           "and writes a 620 by 140 BMP of its traffic to standard output: the last\n"
           "600 minutes, one column a minute (1, the default), or the last 150 hours,\n"
           "one column a quarter of an hour (2). Writes a message instead, and ends\n"
           "with exit status 1, when the log is missing or the parameter is wrong.\n"
           "See netchart(1) and moxbrel(7).\n";
}
