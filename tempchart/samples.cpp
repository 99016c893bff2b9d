#include "tempchart/samples.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/backward.h"
#include "common/digits.h"
#include "common/fail.h"
#include "common/file.h"
#include "common/shortstring.h"
#include "tempchart/paths.h"

namespace tempchart {

arr TemperatureSamples;
std::int32_t TemperatureSampleCount = 0;
std::int32_t TempColumnMinutes = 1;
std::int32_t TempColumnSeconds = 60;

namespace {

namespace words = common::words;

// The usual line, as tempsampler writes it until the year 2286 while every
// reading has two digits: "SSSSSSSSSS TT TT TT" and LF, 20 bytes, read as
// three words (bytes 0-23; the last four belong to the next line and are
// masked off). Only lines that CheckTemperatureLine accepts with the same
// values pass here; every other line goes to it.
constexpr std::size_t kUsualLength = 20;
constexpr std::size_t kUsualWindow = 24;
// Bytes 0-7, 8-15 ("SS TT TT") and 16-19 (" TT" LF), first byte lowest.
constexpr std::uint64_t kDigitsAt0 = 0x30 * words::kEach;
constexpr std::uint64_t kShapeAt8 = 0x3030203030203030;
constexpr std::uint64_t kShapeAt16 = 0x0A303020;
constexpr std::uint64_t kSpreadAt0 = 0x09 * words::kEach;
constexpr std::uint64_t kSpreadAt8 = 0x0909000909000909;
constexpr std::uint64_t kSpreadAt16 = 0x00090900;

// Three shape tests and three conversions a line, where a field-by-field
// walk branches on every byte. Performance-critical: run
// `bench/run.sh tempchart` before changing it.
inline bool UsualLine(const char* p, Report& r) {
    // The word layouts above hold where the first byte loads lowest.
    if constexpr (std::endian::native != std::endian::little) return false;
    std::uint64_t d0, d8, d16;
    if (!words::MatchesShape(words::Load8(p), kDigitsAt0, kSpreadAt0, d0) ||
        !words::MatchesShape(words::Load8(p + 8), kShapeAt8, kSpreadAt8, d8) ||
        !words::MatchesShape(words::Load8(p + 16) & 0xFFFFFFFF, kShapeAt16, kSpreadAt16, d16))
        return false;
    const std::uint64_t pairs8 = words::PairValues(d8);
    const std::uint64_t stamp = words::DigitsValue(d0, 8) * 100 + (pairs8 & 0xFF);
    if (stamp > INT32_MAX) return false;
    r.Stamp = static_cast<std::int32_t>(stamp);
    r.Temps = {static_cast<std::int32_t>((pairs8 >> 24) & 0xFF),
               static_cast<std::int32_t>((pairs8 >> 48) & 0xFF),
               static_cast<std::int32_t>((words::PairValues(d16) >> 8) & 0xFF)};
    return true;
}

}  // namespace

namespace {

// ParseTemperatureLine into one sample, kept inline in the loader: as a
// call, every line's four values go through memory. Performance-critical:
// run `bench/run.sh tempchart` before changing it.
[[gnu::always_inline]] inline bool ParseLine(common::LineReader& log, Report& r) {
    if (log.Ensure(kUsualWindow) && UsualLine(log.Cursor(), r)) {
        log.Skip(kUsualLength);
        return true;
    }
    std::int32_t stamp, t1, t2, t3;
    // A last line without its end is refused whatever it holds: it may be a
    // write cut short by a full disk, whose torn last field would still pass.
    // (The usual line is taken only with its LF.)
    std::string_view line = log.ReadLine();
    if (!log.Ended() || !CheckTemperatureLine(line, stamp, t1, t2, t3)) return false;
    r = {stamp, {t1, t2, t3}};
    return true;
}

}  // namespace

bool ParseTemperatureLine(common::LineReader& log, std::int32_t& stamp, std::int32_t& t1,
                          std::int32_t& t2, std::int32_t& t3) {
    Report r;
    if (!ParseLine(log, r)) return false;
    stamp = r.Stamp;
    t1 = r.Temps[0];
    t2 = r.Temps[1];
    t3 = r.Temps[2];
    return true;
}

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
        if (!ParseLine(log, line) || slots == 0) continue;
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
    common::BackwardReader reader(file, size, block);
    // An accepted line takes at least eight bytes.
    std::vector<Report> found((block + 2 * common::BackwardReader::kLookAhead + 1024) / 8 + 2);
    std::size_t free = slots;  // the slots below are not filled
    common::BackwardReader::Span span;
    while (free > 0 && reader.Previous(span)) {
        std::size_t n = 0;
        for (const char* at = span.begin; at < span.end;) {
            if (UsualLine(at, found[n])) {
                ++n;
                at += kUsualLength;
                continue;
            }
            const common::SpanLine line = common::LineAt(at, span.end);
            Report& r = found[n];
            // A last line without its end is refused, as in ParseLine.
            if (line.ended &&
                CheckTemperatureLine(line.text, r.Stamp, r.Temps[0], r.Temps[1], r.Temps[2]))
                ++n;
            at = line.next;
        }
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
