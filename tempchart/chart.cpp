#include "tempchart/chart.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "common/memory.h"
#include "netchart/bitmap/bitmap.h"
#include "tempchart/pixels.h"
#include "tempchart/samples.h"

namespace tempchart {
namespace {

void MarkColumnsWithoutSample(const ColumnTable& lookups) {
    for (int c = 0; c < kChartColumns; ++c) {
        std::int32_t i = lookups[static_cast<std::size_t>(c)];
        if (i == NoSampleNear) FillBelow(c, 164, kNoSampleBand);
        if (i == PastLastSample) FillBelow(c, 164, kPastLastBand);
    }
}

int RowOf(int level) {
    return kChartRows - 1 - level;
}

// A slanted step from `from` in the column before to `to` in this one.
void DrawStep(int c, int from, int to, std::uint32_t colour) {
    int n = std::abs(from - to);
    int step = from < to ? 1 : -1;
    double increment = 1.0 / n;
    double frac = 0.0;
    int y = from;
    for (int i = 0; i <= n; ++i) {
        if (c > 0) BlendChartPixel(c - 1, RowOf(y), colour, 1 - frac);
        BlendChartPixel(c, RowOf(y), colour, frac);
        y += step;
        frac += increment;
    }
}

// After a column without a sample the curve climbs again from level 0.
void DrawCurve(const ColumnTable& levels, std::uint32_t colour) {
    int prev = levels[0];
    for (int c = 0; c < kChartColumns; ++c) {
        int level = levels[static_cast<std::size_t>(c)];
        if (level < 0) {
            prev = 0;
            continue;
        }
        if (prev == level)
            SetChartPixel(c, RowOf(level), colour);
        else
            DrawStep(c, prev, level, colour);
        FillBelow(c, kChartRows - level, colour);
        prev = level;
    }
}

// The border blended into picture pixels one after another. Most of the
// border lies over the background at one weight for a whole run, and a
// blend costs six exact truncations, so a pixel like the one before takes
// its result again. Performance-critical: run `bench/run.sh tempchart`
// before changing it.
class BorderOver {
  public:
    void Blend(int x, int y, double weight) {
        if (!(weight > 0)) return;
        std::uint32_t& pixel = TempFrame[x][y];
        if (pixel == under_ && weight == weight_) {
            pixel = over_;
            return;
        }
        under_ = pixel;
        weight_ = weight;
        BlendFramePixel(x, y, kBorderColour, weight);
        over_ = pixel;
    }

  private:
    std::uint32_t under_ = 0;
    double weight_ = -1;
    std::uint32_t over_ = 0;
};

void ClearTemperatureChart() {
    // The first touch of the pixel tables, on a huge page: in 4 KiB pages
    // their 2.4 MB cost hundreds of faults. Performance-critical: run
    // `bench/run.sh tempchart` before changing it.
    common::PreferHugePages(&Pixels, sizeof Pixels.chart + sizeof Pixels.frame);
    for (int c = 0; c < kChartColumns; ++c) {
        std::uint32_t colour = c % 60 == 0 ? kGridColour : kBackground;
        for (int r = 0; r < kChartRows; ++r)
            TempChart[c][r] = colour;
    }
}

}  // namespace

void SolidGridRow(int row) {
    for (int c = 0; c < kChartColumns; ++c)
        SetChartPixel(c, row, kGridColour);
}

void DashedGridRow(int row) {
    for (int c = 0; c < kChartColumns; ++c) {
        if (c % 10 <= 3) SetChartPixel(c, row, kGridColour);
    }
}

namespace {

void DrawTemperatureGrid() {
    for (int t = 20; t <= 85; ++t) {
        int row = RowOf(3 * (t - 20));
        if (t % 5 == 0) DashedGridRow(row);
        if (t % 10 == 0) SolidGridRow(row);
    }
}

}  // namespace

void ComposeTemperatureFrame() {
    // The chart's pixels lose their opacity byte on the way in, as a blend
    // of weight 0 would drop it; every other pixel starts as background.
    // A column goes in as three plain runs, with no test a pixel.
    // Performance-critical: run `bench/run.sh tempchart` before changing it.
    for (int x = 0; x < kFrameWidth; ++x) {
        std::uint32_t* to = TempFrame[x];
        if (x < 10 || x >= 10 + kChartColumns) {
            std::fill(to, to + kFrameHeight, kBackground);
            continue;
        }
        const std::uint32_t* from = TempChart[x - 10];
        std::fill(to, to + 10, kBackground);
        for (int y = 0; y < kChartRows; ++y)
            to[10 + y] = from[y] & 0xFFFFFF;
        std::fill(to + 10 + kChartRows, to + kFrameHeight, kBackground);
    }
    // Only the edge bands have a border weight above 0; a blend of weight 0
    // would leave the pixel as it is now. The side bands go column by
    // column, the top and bottom ones row by row, so that the border's
    // weight stays the same along a run of background pixels.
    BorderOver border;
    for (int x = 0; x < kFrameWidth; ++x) {
        const double ex = EdgeWeight(x, kFrameWidth);
        if (ex == kOffEdge) continue;
        for (int y = 0; y < kFrameHeight; ++y)
            border.Blend(x, y, BorderShade(ex, EdgeWeight(y, kFrameHeight)));
    }
    for (int y = 0; y < kFrameHeight; ++y) {
        const double ey = EdgeWeight(y, kFrameHeight);
        if (ey == kOffEdge) continue;
        const double shade = BorderShade(kOffEdge, ey);
        for (int x = 20; x < kFrameWidth - 20; ++x)
            border.Blend(x, y, shade);
    }
}

void WriteTemperatureBitmap(common::Output& out, bitmap::Format format) {
    bitmap::WritePicture(&TempFrame[0][0], kFrameWidth, kFrameHeight, format, out);
}

void DrawTemperatureSeries(int k, std::uint32_t colour, std::int64_t now) {
    if (k == 3) ClearTemperatureChart();
    TempColumnSeconds = TempColumnMinutes * 60;
    ColumnTable levels;
    ColumnTable lookups;
    ComputeColumnLevels(k, now, levels, lookups);
    if (k == 3) MarkColumnsWithoutSample(lookups);
    if (k == 3) DrawTemperatureGrid();
    DrawCurve(levels, colour);
}

}  // namespace tempchart
