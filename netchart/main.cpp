// netchart: the traffic of the last 600 minutes (or, with "2", 150 hours) of
// netst.log as a 620 by 140 bitmap on standard output.
#include "common/cleanup.h"
#include "common/clock.h"
#include "common/fail.h"
#include "netchart/chart.h"
#include "netchart/traffic.h"

int main(int argc, char** argv) {
    common::HandleSignals();
    using namespace netchart;
    ChartMode = -1;
    if (!LoadTrafficLog()) return 0;
    // The whole log is read before the parameter is judged.
    SettleChartMode(argc, argv);
    if (ChartMode == 1 || ChartMode == 2)
        DrawTrafficChart(common::EpochSeconds());
    else
        common::WriteStdout("Incorrect parameter(could be \"1\" or \"2\").\n");
    return 0;
}
