#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/digits.h"
#include "common/linereader.h"
#include "common/logs/traffic.h"

// The temperature log, tempst.log: a line a tempsampler run, "stamp cpu
// board temp3" (epoch seconds and three whole degrees Celsius, -1 for a
// reading not found), read by tempchart, mxexport and the page's ages.
namespace logs {

// The three readings of one sample: the "CPU" line, the "M/B" line, the
// "temp3" line of the sensors report, in log order.
using Long3 = std::array<Number, 3>;

// The line a sampler appends, without its line feed: the stamp, then the
// three readings in their order.
std::string TemperatureLogLine(Number stamp, const Long3& temps);

// Checks one log line: exactly four unsigned decimal numbers of at most
// 2^63 - 1 (any number of leading zeros), one blank after each of the first two, one or more after the
// third. The plain reference of the quick parser; the outputs are set only
// when the line is accepted.
bool CheckTemperatureLine(std::string_view line, Number& stamp, Number& t1, Number& t2, Number& t3);

// The same rules, except that each of the three readings may also be -1,
// what tempsampler logs for a reading it could not take. The chart drops
// such a line whole; the exporter keeps the other readings of it.
bool CheckLoggedTemperatureLine(std::string_view line, Number& stamp, Number& t1, Number& t2,
                                Number& t3);

// The usual line, as tempsampler writes it until the year 2286 while every
// reading has two digits: "SSSSSSSSSS TT TT TT" and LF, 20 bytes, read as
// three words (bytes 0-23; the last four belong to the next line and are
// masked off).
inline constexpr std::size_t kUsualLength = 20;
inline constexpr std::size_t kUsualWindow = 24;

// The quick parser: the usual line at `p` (kUsualWindow readable bytes) with
// its values, or false for every other line, which goes to
// CheckTemperatureLine. Only lines that CheckTemperatureLine accepts with the
// same values pass here. Three shape tests and three conversions a line,
// where a field-by-field walk branches on every byte. Performance-critical:
// run `bench/run.sh tempchart` before changing it.
inline bool UsualTemperatureLine(const char* p, Number& stamp, Long3& temps) {
    namespace words = common::words;
    // Bytes 0-7, 8-15 ("SS TT TT") and 16-19 (" TT" LF), first byte lowest.
    constexpr std::uint64_t kDigitsAt0 = 0x30 * words::kEach;
    constexpr std::uint64_t kShapeAt8 = 0x3030203030203030;
    constexpr std::uint64_t kShapeAt16 = 0x0A303020;
    constexpr std::uint64_t kSpreadAt0 = 0x09 * words::kEach;
    constexpr std::uint64_t kSpreadAt8 = 0x0909000909000909;
    constexpr std::uint64_t kSpreadAt16 = 0x00090900;
    // The word layouts above hold where the first byte loads lowest.
    if constexpr (std::endian::native != std::endian::little) return false;
    std::uint64_t d0, d8, d16;
    if (!words::MatchesShape(words::Load8(p), kDigitsAt0, kSpreadAt0, d0) ||
        !words::MatchesShape(words::Load8(p + 8), kShapeAt8, kSpreadAt8, d8) ||
        !words::MatchesShape(words::Load8(p + 16) & 0xFFFFFFFF, kShapeAt16, kSpreadAt16, d16))
        return false;
    const std::uint64_t pairs8 = words::PairValues(d8);
    // Ten digits always fit a Number.
    stamp = static_cast<Number>(words::DigitsValue(d0, 8) * 100 + (pairs8 & 0xFF));
    temps = {static_cast<Number>((pairs8 >> 24) & 0xFF), static_cast<Number>((pairs8 >> 48) & 0xFF),
             static_cast<Number>((words::PairValues(d16) >> 8) & 0xFF)};
    return true;
}

// The next line of a log read forward, checked as CheckTemperatureLine
// checks it, the usual line taken in place. A last line without its end is
// refused: it may be a write cut short. Kept inline in the chart's loader:
// as a call, every line's four values go through memory. Performance-
// critical: run `bench/run.sh tempchart` before changing it.
[[gnu::always_inline]] inline bool TakeTemperatureLine(common::LineReader& log, Number& stamp,
                                                       Long3& temps) {
    if (log.Ensure(kUsualWindow) && UsualTemperatureLine(log.Cursor(), stamp, temps)) {
        log.Skip(kUsualLength);
        return true;
    }
    // A last line without its end is refused whatever it holds: it may be a
    // write cut short by a full disk, whose torn last field would still pass.
    // (The usual line is taken only with its LF.)
    std::string_view line = log.ReadLine();
    return log.Ended() && CheckTemperatureLine(line, stamp, temps[0], temps[1], temps[2]);
}

// TakeTemperatureLine as a call, into four values.
bool ParseTemperatureLine(common::LineReader& log, Number& stamp, Number& t1, Number& t2, Number& t3);

}  // namespace logs
