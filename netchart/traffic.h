#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/file.h"
#include "common/logs/columns.h"
#include "common/logs/traffic.h"

// The traffic log as netchart holds it: the newest accepted lines of
// netst.log in one fixed table, and the lookup of the sample nearest a moment.
namespace netchart {

using logs::ParseTrafficLine;
using logs::TrafficSample;

inline constexpr std::int32_t kTrafficCapacity = 2'000'000;
inline constexpr std::int32_t LinkDownSample = logs::kLinkDownSample;
inline constexpr std::int32_t NoSampleNear = logs::kNoSampleNear;

// Written by ReadTrafficSamples; read by the lookup and the column counts.
extern std::int32_t TrafficSampleCount;
// Written by SettleChartMode (the width through SetTrafficColumnMinutes);
// read by the lookup, the column counts and the drawing.
extern std::int16_t ChartMode;  // -1 until SettleChartMode, then 1 or 2
extern std::int32_t TrafficColumnMinutes;
extern std::int32_t TrafficColumnSeconds;  // column width and lookup tolerance

// Reads the log from its end into the sample table, as far back as the
// table reaches (ReadTrafficSamples). False, after the missing-log message,
// when there is no log.
bool LoadTrafficLog();

// Reads an open log, keeping the newest `capacity` accepted samples in file
// order; a last line without its end is refused, as it may be a write cut
// short. A regular file is read from its end, in blocks of `block` bytes,
// until the table is full; anything else (a pipe) forward, whole. Takes the
// log over: the table holds the stamps, and the counters of a sample looked
// up are read from the log again.
void ReadTrafficSamples(common::File& log, std::int32_t capacity = kTrafficCapacity,
                        std::size_t block = std::size_t{1} << 18);

// The stamp of sample i (below TrafficSampleCount), oldest first.
logs::Number TrafficStampAt(std::int32_t i);

// Sample i (below TrafficSampleCount) of the table, oldest first.
TrafficSample TrafficSampleAt(std::int32_t i);

// Mode 1 (one-minute columns) unless exactly one parameter is given: then
// "1" or "2" (quarter-hour columns), and any other text leaves ChartMode at
// -1 and the column width as it was.
void SettleChartMode(int argc, const char* const* argv);

// The column width in minutes and, from it, in seconds: the two never
// disagree. A width beyond 32 bits of seconds ends the run (see Checked32).
void SetTrafficColumnMinutes(std::int32_t minutes);

// The index of the sample nearest `moment`, LinkDownSample when that sample
// records a failed reading, NoSampleNear when none lies within one column
// width (always, for an empty table): logs::NearestTrafficSample, the rule
// the page's busiest columns follow too.
std::int32_t FindTrafficSample(std::int64_t moment);

}  // namespace netchart
