#pragma once

#include <cstdint>

namespace tempchart {

inline constexpr std::uint32_t kBackground = 0xFFFFFF;
inline constexpr std::uint32_t kGridColour = 0xDDDDDD;
inline constexpr std::uint32_t kSeries1Colour = 0x06FF1414;  // CPU, red
inline constexpr std::uint32_t kSeries2Colour = 0x06046404;  // M/B, dark green
inline constexpr std::uint32_t kSeries3Colour = 0x0676887D;  // temp3, grey-green
inline constexpr std::uint32_t kNoSampleBand = 0x7FFFC08F;
inline constexpr std::uint32_t kPastLastBand = 0x3FFFFFFF;
inline constexpr std::uint32_t kBorderColour = 0x538FCC;

// Returns Now in epoch seconds; each series pass reads it afresh.
using Clock = std::int32_t (*)();

// One series pass: series 3 first prepares the chart (background, hour lines,
// bands of the columns without data, temperature lines), series 1 last
// composes the picture and writes the bitmap to standard output.
void DrawTemperatureSeries(int k, std::uint32_t colour, Clock clock);

void ClearTemperatureChart();
void SolidGridRow(std::int16_t row);
void DashedGridRow(std::int16_t row);
void DrawTemperatureGrid();
void ComposeTemperatureFrame();
void WriteTemperatureBitmap();

}  // namespace tempchart
