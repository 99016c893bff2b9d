/*
 * Checks the helpers that turn raw text and numbers into readings: the uptime text, the first run
 * of digits, two-digit padding and the search for a line by key.
 */
#include "statuspage/probes.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/support/sandbox.h"
#include "tests/support/tempdir.h"

namespace {
using statuspage::FormatUptime;

TEST(FormatUptime, ShowsHoursAndDaysOnlyOnceReached) {
    // The seconds are rounded to a whole number before they are split, so 59.50 becomes 60 and
    // carries into the minute. 60.50 also goes to 60, the even neighbour, while 61.50 goes to 62.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0.40, "00m 00s."},
        {59.50, "01m 00s."},  // half to even
        {60.50, "01m 00s."},  // half to even
        {61.50, "01m 02s."},
        {3599.4, "59m 59s."},
        {3600, "01h 00m 00s."},
        {3600 + 120 + 5, "01h 02m 05s."},
        {86400 + 2 * 3600 + 3 * 60 + 4.47, "01d 02h 03m 04s."},
        {86400, "01d 00h 00m 00s."},
        {100 * 86400, "100d 00h 00m 00s."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatUptime(c.seconds), c.text) << c.seconds;
}

TEST(FirstNumber, TakesTheFirstRunOfDigits) {
    // A sign is not part of the number, so "-5.0" gives 5, and -1 is left free to mean that no
    // digit was found.
    const struct {
        const char* text;
        std::int64_t value;
    } cases[] = {
        {"CPU Temp:   +45.5 C", 45},
        {"CPU Temp: -5.0 C", 5},
        {"no digits", -1},
        {"", -1},
        {"007", 7},
        {"a1b22", 1},
        {"99999999999", 99999999999},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statuspage::FirstNumber(c.text), c.value) << c.text;
    // Forty nines do not fit in 64 bits; the result stops at the largest value instead of wrapping
    // round.
    EXPECT_EQ(statuspage::FirstNumber(std::string(40, '9')),
              std::numeric_limits<std::int64_t>::max());
}

TEST(TwoDigits, PadsOnlyBelowTen) {
    EXPECT_EQ(statuspage::TwoDigits(0), "00");
    EXPECT_EQ(statuspage::TwoDigits(7), "07");
    EXPECT_EQ(statuspage::TwoDigits(42), "42");
    EXPECT_EQ(statuspage::TwoDigits(123), "123");
}

TEST(FindLine, ReturnsTheFirstLineHoldingTheKeyAsRead) {
    TempDir dir;
    std::string long_line = std::string(250, 'x') + "RX bytes";
    // The first line ends in a lone CR, which must count as a line end. Otherwise "first" would be
    // part of the line found for "RX bytes".
    sandbox::WriteFile(dir / "f",
                       "first\r  RX bytes:1 TX bytes:2\r\nRX bytes again\n" + long_line + "\n");
    EXPECT_EQ(statuspage::FindLine(dir / "f", "RX bytes"), "  RX bytes:1 TX bytes:2");
    EXPECT_EQ(statuspage::FindLine(dir / "f", "rx bytes"), "");
    // Only the first 255 characters of a line are searched.
    EXPECT_EQ(statuspage::FindLine(dir / "f", "xbytes"), "");
}

}  // namespace
