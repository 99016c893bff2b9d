// tempchart: the current UTC day's three temperatures as a 1460 by 220 bitmap
// on standard output, one column a minute.
#include "common/clock.h"
#include "tempchart/chart.h"
#include "tempchart/samples.h"

using namespace tempchart;

int main() {
    if (!LoadTemperatureLog()) return 0;
    TempColumnMinutes = 1;
    // Each pass reads the clock afresh.
    DrawTemperatureSeries(3, kSeries3Colour, common::EpochSeconds());
    DrawTemperatureSeries(2, kSeries2Colour, common::EpochSeconds());
    DrawTemperatureSeries(1, kSeries1Colour, common::EpochSeconds());
    return 0;
}
