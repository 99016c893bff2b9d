#include "tempchart/samples.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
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
    Report line;
    while (!log.AtEnd()) {
        if (!logs::TakeTemperatureLine(log, line.Stamp, line.Temps) || slots == 0) continue;
        TemperatureSamples[next] = line;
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
            while (at < span.end &&
                   logs::UsualTemperatureLine(at, found[n].Stamp, found[n].Temps)) {
                ++n;
                at += logs::kUsualLength;
            }
            return at;
        };
        // A last line without its end is refused, as in TakeTemperatureLine.
        auto checked_line = [&](const logs::SpanLine& line) {
            Report& r = found[n];
            if (line.ended &&
                logs::CheckTemperatureLine(line.text, r.Stamp, r.Temps[0], r.Temps[1], r.Temps[2]))
                ++n;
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
    const std::int64_t w = TempColumnSeconds;
    const auto stamp = [](std::int32_t i) -> std::int64_t {
        return TemperatureSamples[static_cast<std::size_t>(i)].Stamp;
    };
    if (t < stamp(0) - w) return NoSampleNear;
    if (t > stamp(TemperatureSampleCount - 1) + w) return PastLastSample;

    std::int32_t lo = 0;
    std::int32_t hi = TemperatureSampleCount - 1;
    while (hi - lo > 1) {
        std::int32_t mid = lo + (hi - lo) / 2;
        if (stamp(mid) > t)
            hi = mid;
        else
            lo = mid;
    }
    std::int32_t chosen = std::abs(t - stamp(lo)) < std::abs(t - stamp(hi)) ? lo : hi;
    if (std::abs(t - stamp(chosen)) > w) return NoSampleNear;
    return chosen;
}

std::int32_t DayStart(std::int32_t now) {
    return now - now % 86400;
}

std::int32_t TemperatureLevel(std::int32_t temp) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{temp} - 20, 0, 65) * 3);
}

void ComputeColumnLevels(int k, std::int32_t now, ColumnTable& levels, ColumnTable& lookups) {
    const std::int64_t day_start = DayStart(now);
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
