#include "netchart/pixels.h"

#include <algorithm>
#include <cmath>

namespace netchart {

Colour TrafficChart[kChartWidth][kChartHeight];
Colour TrafficFrame[kFrameWidth][kFrameHeight];

namespace {

inline Colour ScaleByte(std::uint8_t v, double f) {
    return static_cast<Colour>(Clamp255(RoundHalfEven(v * f)));
}

Colour Blend(Colour pixel, Colour c, double w) {
    return ScaleColour(pixel, 1 - w) + ScaleColour(c, w);
}

bool InChart(int column, int row) {
    return column >= 0 && column < kChartWidth && row >= 0 && row < kChartHeight;
}

}  // namespace

double Clamp255(double v) {
    return std::clamp(v, 0.0, 255.0);
}

ColourParts SplitColour(Colour c) {
    return {static_cast<std::uint8_t>(c >> 24), static_cast<std::uint8_t>(c >> 16),
            static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)};
}

Colour ScaleColour(Colour c, double f) {
    ColourParts p = SplitColour(c);
    return ScaleByte(p.Red, f) * 65536 + ScaleByte(p.Green, f) * 256 + ScaleByte(p.Blue, f);
}

void SetChartPixel(int column, int row, Colour c) {
    if (InChart(column, row)) TrafficChart[column][row] = c;
}

void BlendChartPixel(int column, int row, Colour c, double w) {
    if (InChart(column, row)) TrafficChart[column][row] = Blend(TrafficChart[column][row], c, w);
}

void BlendFramePixel(int x, int y, Colour c, double w) {
    if (x < 0 || x >= kFrameWidth || y < 0 || y >= kFrameHeight) return;
    Colour& pixel = TrafficFrame[x][y];
    // Weight 0, as on most of the picture, leaves exactly the colour bytes.
    pixel = w == 0 ? pixel & 0xFFFFFF : Blend(pixel, c, w);
}

void SolidGridRow(int row) {
    for (int column = 0; column < kChartWidth; ++column)
        SetChartPixel(column, row, kGridColour);
}

void DashedGridRow(int row) {
    for (int column = 0; column < kChartWidth; ++column)
        if (column % 5 < 2) SetChartPixel(column, row, kGridColour);
}

void FillBelow(int column, int fromRow, Colour c) {
    if (column < 0 || column >= kChartWidth) return;
    double w = SplitColour(c).Opacity / 255.0;
    // Most of a column is one colour underneath, black or a grid line, so
    // the blend of the pixel above nearly always serves again.
    // Performance-critical: run `bench/run.sh netchart` before changing it.
    Colour under = 0;
    Colour blended = Blend(0, c, w);
    for (int row = std::max(fromRow, 0); row < kChartHeight; ++row) {
        Colour& pixel = TrafficChart[column][row];
        if (pixel != under) {
            under = pixel;
            blended = Blend(pixel, c, w);
        }
        pixel = blended;
    }
}

}  // namespace netchart
