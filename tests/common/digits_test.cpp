/*
 * Runs tables of texts through the two number parsers, where an empty optional means that the
 * whole text is refused. Blanks and tabs may lead but not trail.
 */
#include "common/digits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

// Both bounds are included, and a value beyond them is refused, not clamped. The row of nines
// would not even fit in 64 bits.
TEST(WholeInteger, TakesTheWholeTextOrNothing) {
    const struct {
        const char* text;
        std::optional<std::int64_t> value;
    } cases[] = {
        {"42", 42},         {" \t42", 42},    {"-42", -42},
        {"+42", 42},        {"42 ", {}},      {"", {}},
        {"-", {}},          {"4 2", {}},      {"0x10", {}},
        {"--1", {}},        {"32767", 32767}, {"32768", {}},
        {"-32768", -32768}, {"-32769", {}},   {"99999999999999999999999", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(common::WholeInteger(c.text, -32768, 32767), c.value) << c.text;
    }
}

// Refuses inf, nan and hexadecimal, which strtod would take, and 1e999, which overflows a double.
TEST(WholeReal, TakesDigitsFractionAndExponentOnly) {
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"0.5", 0.5}, {" \t-1.25", -1.25}, {"+3", 3},        {"5.", 5},
        {".5", 0.5},  {"1e3", 1000},       {"1.5E-1", 0.15}, {"0.5 ", {}},
        {"", {}},     {".", {}},           {"1e", {}},       {"inf", {}},
        {"nan", {}},  {"0x1p3", {}},       {"1e999", {}},    {"1,5", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(common::WholeReal(c.text), c.value) << c.text;
}

}  // namespace
