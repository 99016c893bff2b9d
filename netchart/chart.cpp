#include "netchart/chart.h"

#include <cmath>
#include <cstdlib>

#include "netchart/bitmap/bitmap.h"
#include "netchart/columns.h"
#include "netchart/pixels.h"
#include "netchart/traffic.h"

namespace netchart {
namespace {

constexpr int kBaseRow = kChartHeight - 1;

std::int32_t ScaleRow(std::int32_t level, std::int32_t rate) {
    double up = std::nearbyint(static_cast<double>(level) / rate * kTopLevel);
    return kBaseRow - static_cast<std::int32_t>(up);
}

// The run from the previous height to this one is shared with the column on
// the left, fading out of it and into this one.
void DrawSeriesStep(int column, std::int32_t height, std::int16_t& prev, Colour colour) {
    if (prev == height) {
        SetChartPixel(column, kBaseRow - height, colour);
    } else {
        int n = std::abs(prev - height);
        int step = prev < height ? 1 : -1;
        double frac = 0;
        int y = prev;
        for (int i = 0; i <= n; ++i) {
            if (column > 0) BlendChartPixel(column - 1, kBaseRow - y, colour, 1 - frac);
            BlendChartPixel(column, kBaseRow - y, colour, frac);
            y += step;
            frac += 1.0 / n;
        }
    }
    FillBelow(column, kChartHeight - height, colour);
    prev = static_cast<std::int16_t>(height);
}

}  // namespace

void ClearTrafficChart() {
    int grid_step = TrafficColumnMinutes == 1 ? 15 : 8;
    for (int column = 0; column < kChartWidth; ++column) {
        Colour c = column % grid_step == 0 ? GridColour : 0;
        for (Colour& pixel : TrafficChart[column])
            pixel = c;
    }
}

void DrawTrafficScale(std::int32_t peak) {
    auto rate =
        static_cast<std::int32_t>(std::nearbyint(static_cast<double>(peak) / TrafficColumnSeconds));
    if (rate <= 0) rate = 1;
    for (std::int32_t i = 0; i <= 4; ++i) {
        std::int32_t level = i * 250'000;
        if (level <= rate) SolidGridRow(ScaleRow(level, rate));
    }
    for (std::int32_t j = 0; j <= 20; ++j) {
        std::int32_t level = j * 50'000;
        if (level <= rate) DashedGridRow(ScaleRow(level, rate));
    }
}

void DrawTrafficSeries() {
    std::int16_t prev_rx = 0;
    std::int16_t prev_tx = 0;
    for (int c = 0; c < kColumns; ++c) {
        const ColumnPair& pair = ColumnTraffic[c];
        if (pair.Receive == -1) {
            prev_rx = 0;
            prev_tx = 0;
            continue;
        }
        DrawSeriesStep(c, pair.Transmit, prev_tx, TxColour);
        DrawSeriesStep(c, pair.Receive, prev_rx, RxColour);
    }
}

void ComposeTrafficFrame() {
    for (int column = 0; column < kChartWidth; ++column)
        for (int row = 0; row < kChartHeight; ++row)
            TrafficFrame[column + kFrameMargin][row + kFrameMargin] = TrafficChart[column][row];
    double row_weight[kFrameHeight];
    for (int y = 0; y < kFrameHeight; ++y)
        row_weight[y] = EdgeWeight(y, kFrameHeight);
    for (int x = 0; x < kFrameWidth; ++x) {
        const double column_weight = EdgeWeight(x, kFrameWidth);
        // Down a column the shade changes only near the top and the bottom:
        // it is worked out again when the row's weight changes. That spares
        // about 0.4 ms of the 5 ms a run takes on an empty log.
        double weight = row_weight[0];
        double shade = BorderShade(column_weight, weight);
        for (int y = 0; y < kFrameHeight; ++y) {
            if (row_weight[y] != weight) {
                weight = row_weight[y];
                shade = BorderShade(column_weight, weight);
            }
            BlendFramePixel(x, y, BorderColour, shade);
        }
    }
}

void WriteTrafficBitmap(common::Output& out, bitmap::Format format) {
    bitmap::WritePicture(&TrafficFrame[0][0], kFrameWidth, kFrameHeight, format, out);
}

void DrawTrafficChart(std::int32_t now, common::Output& out, bitmap::Format format) {
    ClearTrafficChart();
    CountTrafficColumns(now);
    PeakTraffic = FindPeakTraffic();
    DrawTrafficScale(PeakTraffic);
    ScaleTrafficColumns();
    DrawTrafficSeries();
    ComposeTrafficFrame();
    WriteTrafficBitmap(out, format);
}

}  // namespace netchart
