#pragma once

#include <cstdint>

#include "common/memory.h"
#include "netchart/bitmap/border.h"

namespace tempchart {

inline constexpr std::int32_t kChartColumns = 1440;  // one a minute of the day
inline constexpr int kChartRows = 200;
inline constexpr int kFrameWidth = 1460;
inline constexpr int kFrameHeight = 220;

// Colour words 0xAARRGGBB; the opacity byte AA weighs only a fill.
using scarr = std::uint32_t[kChartColumns][kChartRows];
using sc_fr_arr = std::uint32_t[kFrameWidth][kFrameHeight];

// The chart area [column][row], row 0 at the top, and the finished picture
// [x][y] with the chart at (10, 10) inside its border. The chart is drawn by
// the series passes (clearing, bands, grid, curves) and read by
// ComposeTemperatureFrame, which writes the frame that
// WriteTemperatureBitmap reads. They lie together at the start of a huge page
// (see PreferHugePages), so that most of their 2.4 MB comes in one fault.
struct alignas(common::kHugePage) PixelTables {
    scarr chart;
    sc_fr_arr frame;
};
extern PixelTables Pixels;
inline scarr& TempChart = Pixels.chart;
inline sc_fr_arr& TempFrame = Pixels.frame;

void SplitColour(std::uint32_t colour, std::int32_t& opacity, std::int32_t& red,
                 std::int32_t& green, std::int32_t& blue);
std::int32_t Clamp255(double v);
// Each colour byte times the factor, truncated toward zero from the exact
// product; opacity 0.
std::uint32_t ScaleColour(std::uint32_t colour, double factor);

// Outside the tables these do nothing; weights are limited to 0..1.
void SetChartPixel(int col, int row, std::uint32_t colour);
void BlendChartPixel(int col, int row, std::uint32_t colour, double weight);
void BlendFramePixel(int x, int y, std::uint32_t colour, double weight);
// Blends the colour by its own opacity into rows from_row..199 of a column.
void FillBelow(int col, int from_row, std::uint32_t colour);

using bitmap::BorderShade;
using bitmap::EdgeWeight;
using bitmap::kOffEdge;

}  // namespace tempchart
