// tempchart: the current UTC day's three temperatures as a 1460 by 220 bitmap
// on standard output, one column a minute.
#include "common/clock.h"
#include "common/start.h"
#include "tempchart/chart.h"
#include "tempchart/paths.h"
#include "tempchart/samples.h"

using namespace tempchart;

static std::string Usage();

int main(int argc, char** argv) {
    common::StartRun(argc, argv, "tempchart", Usage, tempchart::paths::kHome);
    if (!LoadTemperatureLog()) return 1;
    TempColumnMinutes = 1;
    // Each pass reads the clock afresh.
    DrawTemperatureSeries(3, kSeries3Colour, common::EpochSeconds());
    DrawTemperatureSeries(2, kSeries2Colour, common::EpochSeconds());
    DrawTemperatureSeries(1, kSeries1Colour, common::EpochSeconds());
    return 0;
}

static std::string Usage() {
    return "Usage: tempchart\n"
           "Reads the whole temperature log " +
           paths::kLog +
           "\n"
           "and writes a 1460 by 220 BMP of the current UTC day's three temperatures\n"
           "to standard output, one column a minute. Writes a message instead, and\n"
           "ends with exit status 1, when the log is missing. Parameters other\n"
           "than --help and --version are ignored. See tempchart(1) and moxbrel(7).\n";
}
