#pragma once

#include <cstdint>

#include "common/output.h"
#include "netchart/bitmap/bitmap.h"

// The drawing pass: chart area, scale, series, border, bitmap.
namespace netchart {

// Black, with a vertical grid line every quarter hour (one-minute columns)
// or every two hours (quarter-hour columns).
void ClearTrafficChart();

// A translucent band over the lower rows of each column without a value,
// by its ColumnMarks: one colour where the link was down, another where no
// sample lay near.
void DrawTrafficBands();

// Solid lines every 250,000 and dashed ones every 50,000 bytes a second, up
// to the rate that the chart's top stands for.
void DrawTrafficScale(std::int64_t peak);

// The transmit and then the receive series from the scaled ColumnTraffic.
void DrawTrafficSeries();

// The chart into the middle of the picture, and the fading border over all.
void ComposeTrafficFrame();

// The picture, as a BMP or a PNG, to `out` (which the caller commits).
void WriteTrafficBitmap(common::Output& out, bitmap::Format format = bitmap::Format::kBmp);

// The whole chart for the moment `now`, written as a picture to `out`.
void DrawTrafficChart(std::int64_t now, common::Output& out,
                      bitmap::Format format = bitmap::Format::kBmp);

}  // namespace netchart
