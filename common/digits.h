#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "common/shortstring.h"

// Decimal digit runs, the one place every parser of the system turns digits
// into numbers. Each parser keeps its own rules (signs, limits, what a run
// that is too long means) and asks these for the arithmetic.
namespace common {

struct DigitRun {
    std::size_t length = 0;   // digits at the front of the text
    std::uint64_t value = 0;  // their number, while it stays within the limit
    bool over = false;        // the number passed the limit; value is then meaningless
};

// The run of digits at the front of `text`, its number checked against
// `limit` digit by digit (at least 9), so no run of any length can wrap.
constexpr DigitRun ReadDigits(std::string_view text, std::uint64_t limit) {
    DigitRun run;
    for (char c : text) {
        if (!IsDigit(c)) break;
        ++run.length;
        if (run.over) continue;
        auto digit = static_cast<std::uint64_t>(c - '0');
        if (run.value > (limit - digit) / 10)
            run.over = true;
        else
            run.value = run.value * 10 + digit;
    }
    return run;
}

// Whole-text conversions: blanks and tabs first, one sign, then the number
// and nothing left over. No value when the text is anything else (for
// WholeReal also a number beyond the range of a double).
std::optional<std::int64_t> WholeInteger(std::string_view text, std::int64_t min, std::int64_t max);
std::optional<double> WholeReal(std::string_view text);

// Word-at-a-time helpers for the fast line parsers: eight characters in one
// 64-bit word, the first character in the lowest byte (little-endian loads;
// the callers fall back to ReadDigits elsewhere).
namespace words {

inline constexpr std::uint64_t kEach = 0x0101010101010101;

inline std::uint64_t Load8(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// How many bytes from the lowest up are decimal digits (0 to 8).
inline int LeadingDigits(std::uint64_t w) {
    constexpr std::uint64_t kHigh = 0xF0 * kEach;
    constexpr std::uint64_t kZeros = 0x30 * kEach;
    // Any byte off the 0x30 column, or one that 6 lifts out of it (0x3A and
    // up), is no digit. A carry out of such a byte only disturbs later bytes.
    std::uint64_t bad = ((w & kHigh) ^ kZeros) | (((w + 0x06 * kEach) & kHigh) ^ kZeros);
    return bad == 0 ? 8 : std::countr_zero(bad) / 8;
}

// The number of the first n (1 to 8) digit characters of w, most
// significant lowest: neighbours pair up, then pairs, then fours.
inline std::uint64_t DigitsValue(std::uint64_t w, int n) {
    w = (w << (8 * (8 - n))) & (0x0F * kEach);
    w = (w * 10 + (w >> 8)) & 0x00FF00FF00FF00FF;
    w = (w * 100 + (w >> 16)) & 0x0000FFFF0000FFFF;
    return (w * 10000 + (w >> 32)) & 0xFFFFFFFF;
}

// The number of n (1 to 10) digit characters at p, reading 8 bytes from
// p and from p + n - 8.
inline std::uint64_t DigitsValueAt(const char* p, int n) {
    if (n <= 8) return DigitsValue(Load8(p), n);
    std::uint64_t low = DigitsValue(Load8(p + n - 8), 8);
    auto d0 = static_cast<std::uint64_t>(p[0] - '0');
    auto d1 = static_cast<std::uint64_t>(p[1] - '0');
    return (n == 9 ? d0 : d0 * 10 + d1) * 100'000'000 + low;
}

// Byte i of the result: the digit at byte i times ten plus the digit at byte
// i + 1, that is the two-digit number starting there (no byte carries). Only
// the bytes of digit pairs the caller has checked mean anything.
inline std::uint64_t PairValues(std::uint64_t w) {
    std::uint64_t d = w & (0x0F * kEach);
    return d * 10 + (d >> 8);
}

// Whether the eight bytes of w have a given shape: a digit where `pattern`
// holds '0', and elsewhere exactly the byte of `pattern` (a blank, a line
// end). `spread` holds 9 at the digit bytes and 0 elsewhere. On a match,
// `digits` gets each digit's value in its byte, and 0 in the others. A
// carry out of a byte that fails can only fail later ones as well.
inline bool MatchesShape(std::uint64_t w, std::uint64_t pattern, std::uint64_t spread,
                         std::uint64_t& digits) {
    const std::uint64_t x = w ^ pattern;
    if ((((x + (0x7F * kEach - spread)) | x) & (0x80 * kEach)) != 0) return false;
    digits = x;
    return true;
}

}  // namespace words
}  // namespace common
