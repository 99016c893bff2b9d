#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/file.h"
#include "common/logs/temperature.h"
#include "tempchart/pixels.h"

namespace tempchart {

// The three temperatures of one sample in whole degrees, in log order: the
// CPU, M/B and temp3 readings, which the chart draws as series 1, 2 and 3.
using logs::Long3;

// A sample as the table keeps it. The chart draws 20 to 85 degrees, so a
// reading is held to 16 bits (one beyond them taken to the nearest end),
// which keeps a sample at 16 bytes, as many as the table had with 32-bit
// stamps.
using Reading = std::int16_t;
struct Report {
    logs::Number Stamp;
    std::array<Reading, 3> Temps;

    friend bool operator==(const Report&, const Report&) = default;
};

// A sample of a line's values, its readings held to 16 bits.
Report MakeReport(logs::Number stamp, const Long3& temps);

// The line as the table keeps it, when CheckTemperatureLine accepts it.
bool CheckReport(std::string_view line, Report& report);

inline constexpr std::int32_t kSampleCapacity = 20000;

using arr = std::array<Report, kSampleCapacity>;
using ColumnTable = std::array<std::int32_t, kChartColumns>;

// The valid log lines in file order, stamps ascending as the append-only log
// gives them; at most the newest kSampleCapacity of them. Written by
// ReadTemperatureSamples, read by FindTemperatureSample and
// ComputeColumnLevels.
extern arr TemperatureSamples;
extern std::int32_t TemperatureSampleCount;
// Set by main (minutes) and each series pass (seconds); read by the lookup:
// column spacing and lookup tolerance at once.
extern std::int32_t TempColumnMinutes;
extern std::int32_t TempColumnSeconds;

// What FindTemperatureSample gives for a moment without a sample.
inline constexpr std::int32_t PastLastSample = -1;
inline constexpr std::int32_t NoSampleNear = -2;

// Reads an open log, keeping the newest `capacity` (at most kSampleCapacity)
// accepted samples in file order: a regular file from its end, in blocks of
// `block` bytes, until the table is full; anything else (a pipe) forward,
// whole.
void ReadTemperatureSamples(common::File& log, std::int32_t capacity = kSampleCapacity,
                            std::size_t block = std::size_t{1} << 14);

// Fills the sample table from the log. False, after its message, when the log
// does not exist.
bool LoadTemperatureLog();

// The index of the sample nearest the moment T, within TempColumnSeconds of
// it, the later one winning a tie; or PastLastSample / NoSampleNear.
std::int32_t FindTemperatureSample(std::int64_t t);

// 00:00 UTC of the day of `now`.
logs::Number DayStart(logs::Number now);

// The chart level of a temperature: 20..85 degrees as 0..195, three a degree.
std::int32_t TemperatureLevel(logs::Number temp);

// The level of series k (1..3) in every column of the day of `now`, -1 where
// the column has no sample; `lookups` gets each column's lookup result.
void ComputeColumnLevels(int k, logs::Number now, ColumnTable& levels, ColumnTable& lookups);

}  // namespace tempchart
