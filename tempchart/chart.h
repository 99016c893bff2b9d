#pragma once

#include <cstdint>

#include "common/output.h"
#include "netchart/bitmap/bitmap.h"

namespace tempchart {

inline constexpr std::uint32_t kBackground = 0xFFFFFF;
inline constexpr std::uint32_t kGridColour = 0xDDDDDD;
inline constexpr std::uint32_t kSeries1Colour = 0x06FF1414;  // CPU, red
inline constexpr std::uint32_t kSeries2Colour = 0x06046404;  // M/B, dark green
inline constexpr std::uint32_t kSeries3Colour = 0x0676887D;  // temp3, grey-green
inline constexpr std::uint32_t kNoSampleBand = 0x7FFFC08F;
inline constexpr std::uint32_t kPastLastBand = 0x3FFFFFFF;
inline constexpr std::uint32_t kBorderColour = 0x538FCC;

// One series pass for the moment `now`: series 3 first prepares the chart
// (background, hour lines, bands of the columns without data, temperature
// lines), then each pass draws its curve. After the pass of series 1 the
// chart is ready for ComposeTemperatureFrame.
void DrawTemperatureSeries(int k, std::uint32_t colour, std::int64_t now);

void SolidGridRow(int row);
void DashedGridRow(int row);
// The chart into the middle of the picture, and the fading border over all.
void ComposeTemperatureFrame();
// The picture, as a BMP or a PNG, to `out` (which the caller commits).
void WriteTemperatureBitmap(common::Output& out, bitmap::Format format = bitmap::Format::kBmp);

}  // namespace tempchart
