#pragma once

#include <cstdint>

#include "common/logs/columns.h"

// Per-column byte counts of the chart: what each of the 600 columns got
// between the sample nearest one column width before its moment and the one
// nearest the moment itself.
namespace netchart {

inline constexpr int kColumns = logs::kTrafficColumns;
inline constexpr int kTopLevel = 119;  // series heights run 0 to 119
// The link's speeds in bytes a second (the settings' link-receive and
// link-transmit, set by main): a column's count is capped at its seconds
// times these, and the scale lines are fractions of the receive speed.
extern std::int64_t LinkReceive;
extern std::int64_t LinkTransmit;

// Byte counts, then pixel heights; -1 in both halves: no value. Counts and
// caps are 64-bit, as the counters they come from, so a cap of any width
// holds.
struct ColumnPair {
    std::int64_t Receive;
    std::int64_t Transmit;
};

enum class ColumnMark : std::uint8_t { Value, NoData, LinkDown };

// Written by CountTrafficColumns (ScaleTrafficColumns turns the counts into
// heights in place); read by FindPeakTraffic and the series drawing.
extern ColumnPair ColumnTraffic[kColumns];
// Written by CountTrafficColumns; read by the drawing of the bands.
extern ColumnMark ColumnMarks[kColumns];
// Set by DrawTrafficChart from FindPeakTraffic; read by the scale.
extern std::int64_t PeakTraffic;

// At most `cap`; a count that went down or did not move counts 1 byte.
using logs::LimitTraffic;

// Fills ColumnTraffic and ColumnMarks for the chart that ends one column
// width before `now`, columns TrafficColumnSeconds wide.
void CountTrafficColumns(std::int64_t now);

// The largest count of either series, never below 1.
std::int64_t FindPeakTraffic();

// Counts become heights 0 to 119 relative to PeakTraffic, halves to even.
void ScaleTrafficColumns();

}  // namespace netchart
