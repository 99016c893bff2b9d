#include "tempchart/pixels.h"

#include <algorithm>
#include <cmath>

namespace tempchart {

PixelTables Pixels;

namespace {

// trunc(b * f) of the exact product. The rounded product can only be wrong
// about the truncation when it lands on a whole number; then the sign of the
// rounding error, which fma gives exactly, says on which side the exact
// product lies.
double TruncatedProduct(std::int32_t b, double f) {
    double p = b * f;
    if (!(std::fabs(p) < 0x1p52)) return p;  // whole already, or not a number
    double t = static_cast<double>(static_cast<std::int64_t>(p));
    if (t == p && p != 0) {
        double err = std::fma(b, f, -p);
        if (p > 0 && err < 0) t -= 1;
        if (p < 0 && err > 0) t += 1;
    }
    return t;
}

double LimitWeight(double w) {
    if (!(w > 0)) return 0;
    return w > 1 ? 1 : w;
}

std::uint32_t Blend(std::uint32_t pixel, std::uint32_t colour, double weight) {
    weight = LimitWeight(weight);
    // Scaling by exactly 1 and 0 keeps and drops the bytes as they are.
    if (weight == 0) return pixel & 0xFFFFFF;
    if (weight == 1) return colour & 0xFFFFFF;
    return ScaleColour(pixel, 1 - weight) + ScaleColour(colour, weight);
}

// The bytes 0..255 scaled by one factor. A fill blends a whole column with
// one weight, and the fills of a run use only three (the series' 6/255 and
// the two bands'), so four tables serve them all.
// Performance-critical: time the passes and run `bench/run.sh tempchart`
// before changing it.
struct ScaleTable {
    double factor = -1;
    std::uint8_t byte[256];
};

std::int32_t ScaledByte(std::int32_t b, double factor);

const ScaleTable& TableFor(double factor) {
    static ScaleTable tables[4];
    static int next = 0;
    for (const ScaleTable& t : tables) {
        if (t.factor == factor) return t;
    }
    ScaleTable& t = tables[next];
    next = (next + 1) % 4;
    t.factor = factor;
    for (int b = 0; b < 256; ++b)
        t.byte[b] = static_cast<std::uint8_t>(ScaledByte(b, factor));
    return t;
}

std::uint32_t ScaleByTable(const ScaleTable& t, std::uint32_t colour) {
    return std::uint32_t{t.byte[(colour >> 16) & 255]} << 16 |
           std::uint32_t{t.byte[(colour >> 8) & 255]} << 8 | t.byte[colour & 255];
}

std::int32_t ScaledByte(std::int32_t b, double factor) {
    return Clamp255(TruncatedProduct(b, factor));
}

bool InChart(int col, int row) {
    return col >= 0 && col < kChartColumns && row >= 0 && row < kChartRows;
}

}  // namespace

void SplitColour(std::uint32_t colour, std::int32_t& opacity, std::int32_t& red,
                 std::int32_t& green, std::int32_t& blue) {
    opacity = static_cast<std::int32_t>(colour >> 24);
    red = static_cast<std::int32_t>((colour >> 16) & 255);
    green = static_cast<std::int32_t>((colour >> 8) & 255);
    blue = static_cast<std::int32_t>(colour & 255);
}

std::int32_t Clamp255(double v) {
    if (!(v > 0)) return 0;
    return v >= 255 ? 255 : static_cast<std::int32_t>(v);
}

std::uint32_t ScaleColour(std::uint32_t colour, double factor) {
    std::int32_t opacity, red, green, blue;
    SplitColour(colour, opacity, red, green, blue);
    auto scaled = [factor](std::int32_t b) {
        return static_cast<std::uint32_t>(ScaledByte(b, factor));
    };
    return scaled(red) << 16 | scaled(green) << 8 | scaled(blue);
}

void SetChartPixel(int col, int row, std::uint32_t colour) {
    if (InChart(col, row)) TempChart[col][row] = colour;
}

void BlendChartPixel(int col, int row, std::uint32_t colour, double weight) {
    if (InChart(col, row)) TempChart[col][row] = Blend(TempChart[col][row], colour, weight);
}

void BlendFramePixel(int x, int y, std::uint32_t colour, double weight) {
    if (x >= 0 && x < kFrameWidth && y >= 0 && y < kFrameHeight)
        TempFrame[x][y] = Blend(TempFrame[x][y], colour, weight);
}

// BlendChartPixel row by row, with the scaling of the column's own bytes
// looked up: the weight is the same all the way down.
void FillBelow(int col, int from_row, std::uint32_t colour) {
    if (col < 0 || col >= kChartColumns) return;
    double weight = LimitWeight((colour >> 24) / 255.0);
    const ScaleTable& keep = TableFor(1 - weight);
    const int first = std::max<int>(from_row, 0);
    if (first >= kChartRows) return;
    const std::uint32_t add = ScaleColour(colour, weight);
    // Most of a column is runs of one colour, so a pixel like the one above
    // takes its result again. Performance-critical: run
    // `bench/run.sh tempchart` before changing it.
    std::uint32_t* column = TempChart[col];
    std::uint32_t under = column[first];
    std::uint32_t over = ScaleByTable(keep, under) + add;
    for (int row = first; row < kChartRows; ++row) {
        if (column[row] != under) {
            under = column[row];
            over = ScaleByTable(keep, under) + add;
        }
        column[row] = over;
    }
}

}  // namespace tempchart
