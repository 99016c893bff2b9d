#include "tempchart/chart.h"

#include <cstdlib>

#include "netchart/bitmap/bitmap.h"
#include "tempchart/pixels.h"
#include "tempchart/samples.h"

namespace tempchart {
namespace {

void MarkColumnsWithoutSample(const ColumnTable& lookups) {
    for (int c = 0; c < kChartColumns; ++c) {
        std::int32_t i = lookups[static_cast<std::size_t>(c)];
        if (i == NoSampleNear) FillBelow(static_cast<std::int16_t>(c), 164, kNoSampleBand);
        if (i == PastLastSample) FillBelow(static_cast<std::int16_t>(c), 164, kPastLastBand);
    }
}

std::int16_t RowOf(int level) {
    return static_cast<std::int16_t>(kChartRows - 1 - level);
}

// A slanted step from `from` in the column before to `to` in this one.
void DrawStep(std::int16_t c, int from, int to, std::uint32_t colour) {
    int n = std::abs(from - to);
    int step = from < to ? 1 : -1;
    double increment = 1.0 / n;
    double frac = 0.0;
    int y = from;
    for (int i = 0; i <= n; ++i) {
        if (c > 0) BlendChartPixel(static_cast<std::int16_t>(c - 1), RowOf(y), colour, 1 - frac);
        BlendChartPixel(c, RowOf(y), colour, frac);
        y += step;
        frac += increment;
    }
}

// After a column without a sample the curve climbs again from level 0.
void DrawCurve(const ColumnTable& levels, std::uint32_t colour) {
    std::int16_t prev = static_cast<std::int16_t>(levels[0]);
    for (int col = 0; col < kChartColumns; ++col) {
        std::int16_t c = static_cast<std::int16_t>(col);
        std::int32_t level = levels[static_cast<std::size_t>(col)];
        if (level < 0) {
            prev = 0;
            continue;
        }
        if (prev == level)
            SetChartPixel(c, RowOf(level), colour);
        else
            DrawStep(c, prev, level, colour);
        FillBelow(c, static_cast<std::int16_t>(kChartRows - level), colour);
        prev = static_cast<std::int16_t>(level);
    }
}

}  // namespace

void ClearTemperatureChart() {
    for (int c = 0; c < kChartColumns; ++c) {
        std::uint32_t colour = c % 60 == 0 ? kGridColour : kBackground;
        for (int r = 0; r < kChartRows; ++r)
            TempChart[c][r] = colour;
    }
}

void SolidGridRow(std::int16_t row) {
    for (int c = 0; c < kChartColumns; ++c)
        SetChartPixel(static_cast<std::int16_t>(c), row, kGridColour);
}

void DashedGridRow(std::int16_t row) {
    for (int c = 0; c < kChartColumns; ++c) {
        if (c % 10 <= 3) SetChartPixel(static_cast<std::int16_t>(c), row, kGridColour);
    }
}

void DrawTemperatureGrid() {
    for (int t = 20; t <= 85; ++t) {
        std::int16_t row = RowOf(3 * (t - 20));
        if (t % 5 == 0) DashedGridRow(row);
        if (t % 10 == 0) SolidGridRow(row);
    }
}

void ComposeTemperatureFrame() {
    for (auto& column : TempFrame) {
        for (auto& pixel : column)
            pixel = kBackground;
    }
    // Off the 20-pixel edge bands the border weighs 0, and a blend of weight
    // 0 only drops a pixel's opacity byte: done here, the blend is skipped.
    for (int c = 0; c < kChartColumns; ++c) {
        for (int r = 0; r < kChartRows; ++r)
            TempFrame[c + 10][r + 10] = TempChart[c][r] & 0xFFFFFF;
    }
    for (int x = 0; x < kFrameWidth; ++x) {
        double ex = EdgeWeight(x, kFrameWidth);
        for (int y = 0; y < kFrameHeight; ++y) {
            double ey = EdgeWeight(y, kFrameHeight);
            if (ex == kOffEdge && ey == kOffEdge) continue;
            BlendFramePixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                            kBorderColour, BorderShade(ex, ey));
        }
    }
}

void WriteTemperatureBitmap() {
    bitmap::WriteBitmap(&TempFrame[0][0], kFrameWidth, kFrameHeight);
}

void DrawTemperatureSeries(int k, std::uint32_t colour, Clock clock) {
    if (k == 3) ClearTemperatureChart();
    TempColumnSeconds = TempColumnMinutes * 60;
    ColumnTable levels;
    ColumnTable lookups;
    ComputeColumnLevels(k, clock(), levels, lookups);
    if (k == 3) MarkColumnsWithoutSample(lookups);
    if (k == 3) DrawTemperatureGrid();
    DrawCurve(levels, colour);
    if (k == 1) {
        ComposeTemperatureFrame();
        WriteTemperatureBitmap();
    }
}

}  // namespace tempchart
