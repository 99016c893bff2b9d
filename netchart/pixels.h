#pragma once

#include <cmath>
#include <cstdint>

#include "netchart/bitmap/border.h"

// The chart area, the whole picture, and the pixel arithmetic both share.
// A colour word holds blue in bits 0-7, green 8-15, red 16-23 and, in the
// constants only, an opacity in bits 24-31 that serves as a fill's weight.
namespace netchart {

using Colour = std::uint32_t;

inline constexpr Colour kGridColour = 0x00505050;
inline constexpr Colour kTxColour = 0x60DA6352;
inline constexpr Colour kRxColour = 0x6060DA3B;
inline constexpr Colour kNoDataColour = 0x7FFFC08F;
inline constexpr Colour kLinkDownColour = 0x7F3266FF;
inline constexpr Colour kBorderColour = 0x00538FCC;

inline constexpr int kChartWidth = 600;
inline constexpr int kChartHeight = 120;
inline constexpr int kFrameWidth = 620;
inline constexpr int kFrameHeight = 140;
inline constexpr int kFrameMargin = 10;

// [column][row], row 0 at the top. Drawn by the clearing, the column bands,
// the scale and the series; read by ComposeTrafficFrame.
extern Colour TrafficChart[kChartWidth][kChartHeight];
// [x][y]; black when the program starts, and its ring is never painted
// other than by the border blend. Written by ComposeTrafficFrame, read by
// WriteTrafficBitmap.
extern Colour TrafficFrame[kFrameWidth][kFrameHeight];

struct ColourParts {
    std::uint8_t Opacity;
    std::uint8_t Red;
    std::uint8_t Green;
    std::uint8_t Blue;
};

// To the nearest integer, halves to the even neighbour: std::nearbyint under
// the default rounding mode, without the library call that would dominate
// the border blend.
inline double RoundHalfEven(double x) {
    // From 2^52 up a double has no fraction: adding it rounds the fraction
    // away by the default mode.
    constexpr double kNoFraction = 4503599627370496.0;
    double magnitude = std::fabs(x);
    if (!(magnitude < kNoFraction)) return x;
    return std::copysign((magnitude + kNoFraction) - kNoFraction, x);
}
double Clamp255(double v);
ColourParts SplitColour(Colour c);
// Each of red, green and blue times f, halves to even, clamped; no opacity.
Colour ScaleColour(Colour c, double f);

void SetChartPixel(int column, int row, Colour c);
// The pixel's colour at 1 - w plus c at w, added as integers; w unclamped.
void BlendChartPixel(int column, int row, Colour c, double w);
void BlendFramePixel(int x, int y, Colour c, double w);
void SolidGridRow(int row);
// Two pixels on, three off, from column 0.
void DashedGridRow(int row);
// Blends c at its own opacity into the column from fromRow to the bottom.
void FillBelow(int column, int fromRow, Colour c);

using bitmap::BorderShade;
using bitmap::EdgeWeight;

}  // namespace netchart
