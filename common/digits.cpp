/*
 * Turns a whole text into a number, or into nothing when any character is left over. WholeInteger
 * takes its magnitude from ReadDigits and applies the sign last; WholeReal checks the form itself
 * and leaves the arithmetic to strtod.
 */
#include "common/digits.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace common {

std::optional<std::int64_t> WholeInteger(std::string_view text, std::int64_t min,
                                         std::int64_t max) {
    text = SkipBlanksAndTabs(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    common::DigitRun run = common::ReadDigits(text, std::numeric_limits<std::uint64_t>::max());
    if (run.length == 0 || run.length != text.size() || run.over) return std::nullopt;
    std::uint64_t magnitude = run.value;
    // Both limits as magnitudes: -min cannot be negated in 64 bits.
    std::uint64_t limit =
        negative ? static_cast<std::uint64_t>(-(min + 1)) + 1 : static_cast<std::uint64_t>(max);
    // With min -128 and max 127, "-128" is held against 127 + 1 = 128 and passes, while "128"
    // exceeds 127. "-0" is refused when min is zero or more.
    if ((negative && min >= 0) || (!negative && max < 0) || magnitude > limit) return std::nullopt;
    std::int64_t value =
        negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return value;
}

std::optional<double> WholeReal(std::string_view text) {
    text = SkipBlanksAndTabs(text);
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        ++digits;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && IsDigit(text[i]); ++i)
            ++digits;
    }
    // "5." and ".5" pass; a lone "." does not.
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponent_digits = 0;
        for (; i < text.size() && IsDigit(text[i]); ++i)
            ++exponent_digits;
        if (exponent_digits == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    // The form is settled before this copy, because strtod alone would also take "inf", "nan" and
    // hexadecimal. The copy gives it the terminating zero a view may lack.
    std::string number(text);
    double value = std::strtod(number.c_str(), nullptr);
    // "1e999" overflows to infinity and is refused; a number too small for a double still passes,
    // as zero or nearly so.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace common
