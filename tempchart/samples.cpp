#include "tempchart/samples.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "common/file.h"
#include "common/linereader.h"
#include "common/logs/backward.h"
#include "common/logs/temperature.h"
#include "tempchart/paths.h"

namespace tempchart {

arr TemperatureSamples;
std::int32_t TemperatureSampleCount = 0;
std::int32_t TempColumnMinutes = 1;
std::int32_t TempColumnSeconds = 60;

namespace {

// A log that cannot be read backward (a pipe), forward and whole. Past the
// capacity the table is a ring over the newest samples, turned into file
// order at the end. A line is parsed into `line` and stored only when
// accepted, so no rejected line can touch a kept sample.
void ReadForward(common::File& file, std::size_t slots) {
    common::LineReader log(file);
    bool wrapped = false;
    std::size_t next = 0;
    logs::Number stamp;
    Long3 temps;
    while (!log.AtEnd()) {
        if (!logs::TakeTemperatureLine(log, stamp, temps) || slots == 0) continue;
        TemperatureSamples[next] = MakeReport(stamp, temps);
        if (++next == slots) {
            next = 0;
            wrapped = true;
        }
    }
    if (wrapped) {
        std::rotate(TemperatureSamples.begin(),
                    TemperatureSamples.begin() + static_cast<std::ptrdiff_t>(next),
                    TemperatureSamples.begin() + static_cast<std::ptrdiff_t>(slots));
        next = slots;
    }
    TemperatureSampleCount = static_cast<std::int32_t>(next);
}

// The log from its end, a span of whole lines at a time, until the table is
// full: the chart shows the latest day, and a year holds 26 times the table.
// Each span's lines are taken forward into `found`, and the newest of them go
// below the samples already kept, which are moved down to index 0 at the end.
// Performance-critical: run `bench/run.sh scale` before changing it.
void ReadBackward(common::File& file, std::int64_t size, std::size_t slots, std::size_t block) {
    logs::BackwardReader reader(file, size, block);
    // An accepted line takes at least eight bytes.
    std::vector<Report> found((block + 2 * logs::BackwardReader::kLookAhead + 1024) / 8 + 2);
    std::size_t free = slots;  // the slots below are not filled
    logs::BackwardReader::Span span;
    while (free > 0 && reader.Previous(span)) {
        std::size_t n = 0;
        auto usual_lines = [&](const char* at) {
            logs::Number stamp;
            Long3 temps;
            // Two digits a reading: each fits a Reading.
            while (at < span.end && logs::UsualTemperatureLine(at, stamp, temps)) {
                found[n++] = {stamp,
                              {static_cast<Reading>(temps[0]), static_cast<Reading>(temps[1]),
                               static_cast<Reading>(temps[2])}};
                at += logs::kUsualLength;
            }
            return at;
        };
        // A last line without its end is refused, as in TakeTemperatureLine.
        auto checked_line = [&](const logs::SpanLine& line) {
            if (line.ended && CheckReport(line.text, found[n])) ++n;
        };
        logs::SplitSpan(span, usual_lines, checked_line);
        const std::size_t take = std::min(n, free);
        free -= take;
        std::copy(found.begin() + static_cast<std::ptrdiff_t>(n - take),
                  found.begin() + static_cast<std::ptrdiff_t>(n),
                  TemperatureSamples.begin() + static_cast<std::ptrdiff_t>(free));
    }
    std::copy(TemperatureSamples.begin() + static_cast<std::ptrdiff_t>(free),
              TemperatureSamples.begin() + static_cast<std::ptrdiff_t>(slots),
              TemperatureSamples.begin());
    TemperatureSampleCount = static_cast<std::int32_t>(slots - free);
}

}  // namespace

void ReadTemperatureSamples(common::File& file, std::int32_t capacity, std::size_t block) {
    const auto slots = static_cast<std::size_t>(std::clamp(capacity, 0, kSampleCapacity));
    const std::int64_t size = common::RegularSize(file);
    if (size < 0)
        ReadForward(file, slots);
    else
        ReadBackward(file, size, slots, block);
}

Report MakeReport(logs::Number stamp, const Long3& temps) {
    auto held = [](logs::Number t) {
        return static_cast<Reading>(std::clamp<logs::Number>(t, INT16_MIN, INT16_MAX));
    };
    return {stamp, {held(temps[0]), held(temps[1]), held(temps[2])}};
}

bool CheckReport(std::string_view line, Report& report) {
    logs::Number stamp;
    Long3 temps;
    if (!logs::CheckTemperatureLine(line, stamp, temps[0], temps[1], temps[2])) return false;
    report = MakeReport(stamp, temps);
    return true;
}

bool LoadTemperatureLog() {
    if (!common::LogExistsOrSayMissing(paths::kLog)) return false;
    common::File file = common::File::OpenRead(paths::kLog);
    ReadTemperatureSamples(file);
    file.Close();
    return true;
}

std::int32_t FindTemperatureSample(std::int64_t t) {
    // An empty table has no first or last sample: nothing is near.
    if (TemperatureSampleCount == 0) return NoSampleNear;
    const auto w = static_cast<std::uint64_t>(TempColumnSeconds);
    const auto stamp = [](std::int32_t i) -> logs::Number {
        return TemperatureSamples[static_cast<std::size_t>(i)].Stamp;
    };
    // Wide: a stamp and a moment may lie at opposite ends of 64 bits.
    const auto distance = [&](std::int32_t i) { return logs::Distance(t, stamp(i)); };
    if (t < stamp(0) && distance(0) > w) return NoSampleNear;
    const std::int32_t last = TemperatureSampleCount - 1;
    if (t > stamp(last) && distance(last) > w) return PastLastSample;

    std::int32_t lo = 0;
    std::int32_t hi = TemperatureSampleCount - 1;
    while (hi - lo > 1) {
        std::int32_t mid = lo + (hi - lo) / 2;
        if (stamp(mid) > t)
            hi = mid;
        else
            lo = mid;
    }
    std::int32_t chosen = distance(lo) < distance(hi) ? lo : hi;
    if (distance(chosen) > w) return NoSampleNear;
    return chosen;
}

logs::Number DayStart(logs::Number now) {
    return now - now % 86400;
}

std::int32_t TemperatureLevel(logs::Number temp) {
    return static_cast<std::int32_t>(std::clamp<logs::Number>(temp, 20, 85) * 3 - 60);
}

void ComputeColumnLevels(int k, logs::Number now, ColumnTable& levels, ColumnTable& lookups) {
    const logs::Number day_start = DayStart(now);
    for (std::int32_t c = 0; c < kChartColumns; ++c) {
        std::size_t at = static_cast<std::size_t>(c);
        std::int32_t i = FindTemperatureSample(day_start + std::int64_t{c} * TempColumnSeconds);
        lookups[at] = i;
        levels[at] = i < 0 ? -1
                           : TemperatureLevel(TemperatureSamples[static_cast<std::size_t>(i)]
                                                  .Temps[static_cast<std::size_t>(k - 1)]);
    }
}

}  // namespace tempchart
