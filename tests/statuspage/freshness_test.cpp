/*
 * Checks how a log's age is taken from the number that starts its last ended line, and how two
 * ages become the word fresh or stale. An age is fresh from 0 to 180 seconds, both included. A log
 * without a usable stamp has age -1, which falls outside that range, so it makes the page stale
 * with no special case in these tests.
 */
#include "statuspage/freshness.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/sandbox.h"
#include "tests/support/tempdir.h"

namespace {
using namespace statuspage;

// A log's age at the moment 1000060, and the freshness of a page whose two
// logs both hold it.
TEST(LogAge, FromTheStampOfTheLastEndedLine) {
    // The age is this moment minus the stamp: 1000060 - 999880 = 180 is the last fresh age. In the
    // case with the unended last line, 999900 counts and gives 160; the unended 1000050 would have
    // given 10.
    const std::int32_t now = 1000060;
    const struct {
        const char* what;
        std::optional<std::string> log;  // none: no log at all
        std::int64_t age;
        const char* freshness;
    } cases[] = {
        {"missing log", std::nullopt, -1, "stale"},
        {"empty log", "", -1, "stale"},
        {"only a line without its end", "1000000 1 2", -1, "stale"},
        {"a last line without its end is passed over", "999900 1 2\n1000050 3", 160, "fresh"},
        {"a sample with failed readings still ran", "1000000 -1 -1\n", 60, "fresh"},
        {"whatever the rest of the line holds", "1000000 hot, 9 degrees\n", 60, "fresh"},
        {"a stamp alone", "1000000\n", 60, "fresh"},
        {"CR LF", "1000000 1 2\r\n", 60, "fresh"},
        {"leading zeros", "0001000000 1 2\n", 60, "fresh"},
        {"a letter in the stamp", "10000a0 1 2\n", -1, "stale"},
        {"a sign before the stamp", "-1000000 1 2\n", -1, "stale"},
        {"a plus sign", "+1000000 1 2\n", -1, "stale"},
        {"a blank before the stamp", " 1000000 1 2\n", -1, "stale"},
        {"a tab after the stamp", "1000000\t1 2\n", -1, "stale"},
        {"a last empty line", "1000000 1 2\n\n", -1, "stale"},
        {"a stamp beyond any age", "99999999999999999999 1 2\n", -1, "stale"},
        {"a stamp in the future", "1000100 1 2\n", -40, "stale"},
        {"just now", "1000060 1 2\n", 0, "fresh"},
        {"a second in the future", "1000061 1 2\n", -1, "stale"},
        {"180 seconds", "999880 1 2\n", 180, "fresh"},
        {"181 seconds", "999879 1 2\n", 181, "stale"},
        {"an old stamp past 32 bits of age", "0 1 2\n", 1000060, "stale"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string log = dir / "log";
        if (c.log) sandbox::WriteFile(log, *c.log);
        const std::int64_t age = LogAge(log, now);
        EXPECT_EQ(age, c.age) << c.what;
        // Passing the same age twice makes the expected word depend on this log alone. A stamp one
        // second ahead also gives -1, the mark for no stamp, and both are stale.
        EXPECT_EQ(FreshnessOf(age, age), c.freshness) << c.what;
    }
}

TEST(FreshnessOf, FreshOnlyWhenBothLogsAre) {
    // Either side is put out of range while the other is good, so a check of just one log, or of
    // their sum, would fail here.
    const struct {
        std::int64_t net, temp;
        const char* freshness;
    } cases[] = {
        {0, 0, "fresh"},   {180, 180, "fresh"}, {59, 61, "fresh"},
        {181, 0, "stale"}, {0, 181, "stale"},   {-1, 30, "stale"},
        {30, -1, "stale"}, {-40, 30, "stale"},  {30, 1000000, "stale"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FreshnessOf(c.net, c.temp), c.freshness) << c.net << " " << c.temp;
}

TEST(UtcText, DateAndTimeInUtc) {
    // The values cover the epoch, the largest signed 32-bit time and a second before the epoch,
    // which must count backwards into 1969.
    EXPECT_EQ(UtcText(0), "1970-01-01 00:00:00 UTC");
    EXPECT_EQ(UtcText(1798130920), "2026-12-24 16:48:40 UTC");
    EXPECT_EQ(UtcText(2147483647), "2038-01-19 03:14:07 UTC");
    EXPECT_EQ(UtcText(-1), "1969-12-31 23:59:59 UTC");
}

}  // namespace
