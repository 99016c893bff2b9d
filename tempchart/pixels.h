#pragma once

#include <cstdint>

namespace tempchart {

inline constexpr int kChartRows = 200;
inline constexpr int kFrameWidth = 1460;
inline constexpr int kFrameHeight = 220;

// Colour words 0xAARRGGBB; the opacity byte AA weighs only a fill.
using scarr = std::uint32_t[1440][kChartRows];
using sc_fr_arr = std::uint32_t[kFrameWidth][kFrameHeight];

// The chart area [column][row], row 0 at the top, and the finished picture
// [x][y] with the chart at (10, 10) inside its border.
extern scarr TempChart;
extern sc_fr_arr TempFrame;

void SplitColour(std::uint32_t colour, std::int32_t& opacity, std::int32_t& red,
                 std::int32_t& green, std::int32_t& blue);
std::int32_t Clamp255(double v);
// Each colour byte times the factor, truncated toward zero from the exact
// product; opacity 0.
std::uint32_t ScaleColour(std::uint32_t colour, double factor);

// Outside the tables these do nothing; weights are limited to 0..1.
void SetChartPixel(std::int16_t col, std::int16_t row, std::uint32_t colour);
void BlendChartPixel(std::int16_t col, std::int16_t row, std::uint32_t colour, double weight);
void BlendFramePixel(std::int16_t x, std::int16_t y, std::uint32_t colour, double weight);
// Blends the colour by its own opacity into rows from_row..199 of a column.
void FillBelow(std::int16_t col, std::int16_t from_row, std::uint32_t colour);

// How far into the 20-pixel band along an edge a coordinate lies: 1.0 at the
// outermost pixel, falling by 0.1 a pixel; -10 outside the band.
inline constexpr double kOffEdge = -10.0;
double EdgeWeight(int p, int n);
// The border's weight from the two edge weights of a pixel.
double BorderShade(double ex, double ey);

}  // namespace tempchart
