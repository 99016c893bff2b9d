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
constexpr int kBandTop = 100;

std::int32_t ScaleRow(std::int64_t level, std::int64_t rate) {
    double up = std::nearbyint(static_cast<double>(level) / static_cast<double>(rate) * kTopLevel);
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
        Colour c = column % grid_step == 0 ? kGridColour : 0;
        for (Colour& pixel : TrafficChart[column])
            pixel = c;
    }
}

void DrawTrafficBands() {
    for (int c = 0; c < kColumns; ++c) {
        if (ColumnMarks[c] == ColumnMark::LinkDown) FillBelow(c, kBandTop, kLinkDownColour);
        if (ColumnMarks[c] == ColumnMark::NoData) FillBelow(c, kBandTop, kNoDataColour);
    }
}

void DrawTrafficScale(std::int64_t peak) {
    auto rate =
        static_cast<std::int64_t>(std::nearbyint(static_cast<double>(peak) / TrafficColumnSeconds));
    if (rate <= 0) rate = 1;
    // Quarters and twentieths of the link's receive speed, each rounded down
    // to a whole byte.
    for (std::int64_t i = 0; i <= 4; ++i) {
        const std::int64_t level = i * LinkReceive / 4;
        if (level <= rate) SolidGridRow(ScaleRow(level, rate));
    }
    for (std::int64_t j = 0; j <= 20; ++j) {
        const std::int64_t level = j * LinkReceive / 20;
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
        // Heights by now: 0 to kTopLevel.
        DrawSeriesStep(c, static_cast<std::int32_t>(pair.Transmit), prev_tx, kTxColour);
        DrawSeriesStep(c, static_cast<std::int32_t>(pair.Receive), prev_rx, kRxColour);
    }
}

void ComposeTrafficFrame() {
    // What a blend of weight 0 leaves of a chart pixel: its colour bytes.
    for (int column = 0; column < kChartWidth; ++column)
        for (int row = 0; row < kChartHeight; ++row)
            TrafficFrame[column + kFrameMargin][row + kFrameMargin] =
                TrafficChart[column][row] & 0xFFFFFF;
    // The ring around the chart is black under the border, so it comes out
    // the same in every run and repeats itself: along a side the shade
    // depends on the distance to that edge alone, and the four corner
    // squares mirror one another (EdgeWeight is symmetric). Each colour of
    // the ring is blended once and copied; only the chart's own pixels in
    // the corners, the one part that changes, are blended one by one.
    const auto ring = [](int x, int y, double shade) {
        TrafficFrame[x][y] = 0;
        BlendFramePixel(x, y, kBorderColour, shade);
        return TrafficFrame[x][y];
    };
    constexpr int kBand = 2 * kFrameMargin;  // where EdgeWeight is not kOffEdge
    constexpr int kRight = kFrameWidth - 1;
    constexpr int kBottom = kFrameHeight - 1;
    for (int x = 0; x < kBand; ++x) {
        for (int y = 0; y < kBand; ++y) {
            const double shade =
                BorderShade(EdgeWeight(x, kFrameWidth), EdgeWeight(y, kFrameHeight));
            if (x >= kFrameMargin && y >= kFrameMargin) {
                BlendFramePixel(x, y, kBorderColour, shade);
                BlendFramePixel(kRight - x, y, kBorderColour, shade);
                BlendFramePixel(x, kBottom - y, kBorderColour, shade);
                BlendFramePixel(kRight - x, kBottom - y, kBorderColour, shade);
                continue;
            }
            const Colour c = ring(x, y, shade);
            TrafficFrame[kRight - x][y] = c;
            TrafficFrame[x][kBottom - y] = c;
            TrafficFrame[kRight - x][kBottom - y] = c;
        }
    }
    // The sides between the corner squares: only their outer halves carry a
    // shade above 0.
    for (int d = 0; d < kFrameMargin; ++d) {
        const Colour top =
            ring(kBand, d, BorderShade(bitmap::kOffEdge, EdgeWeight(d, kFrameHeight)));
        for (int x = kBand; x < kFrameWidth - kBand; ++x)
            TrafficFrame[x][d] = TrafficFrame[x][kBottom - d] = top;
        const Colour side =
            ring(d, kBand, BorderShade(EdgeWeight(d, kFrameWidth), bitmap::kOffEdge));
        for (int y = kBand; y < kFrameHeight - kBand; ++y)
            TrafficFrame[d][y] = TrafficFrame[kRight - d][y] = side;
    }
}

void WriteTrafficBitmap(common::Output& out, bitmap::Format format) {
    bitmap::WritePicture(&TrafficFrame[0][0], kFrameWidth, kFrameHeight, format, out);
}

void DrawTrafficChart(std::int64_t now, common::Output& out, bitmap::Format format) {
    ClearTrafficChart();
    CountTrafficColumns(now);
    DrawTrafficBands();
    PeakTraffic = FindPeakTraffic();
    DrawTrafficScale(PeakTraffic);
    ScaleTrafficColumns();
    DrawTrafficSeries();
    ComposeTrafficFrame();
    WriteTrafficBitmap(out, format);
}

}  // namespace netchart
