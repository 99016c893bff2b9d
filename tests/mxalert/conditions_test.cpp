#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "mxalert/conditions.h"

namespace {

TEST(MomentText, InTheDaysTimeZone) {
    // 2027-07-01 12:30 UTC: summer time in Berlin.
    const std::int64_t moment = 1814445000;
    ASSERT_EQ(::setenv("TZ", "Europe/Berlin", 1), 0);
    ::tzset();
    EXPECT_EQ(mxalert::MomentText(moment, false), "2027-07-01 14:30 CEST");
    EXPECT_EQ(mxalert::MomentText(moment, true), "2027-07-01 12:30 UTC");
    EXPECT_EQ(mxalert::MomentText(moment - 181 * 86400, false), "2027-01-01 13:30 CET");
    ASSERT_EQ(::setenv("TZ", "UTC", 1), 0);
    ::tzset();
    EXPECT_EQ(mxalert::MomentText(moment, false), "2027-07-01 12:30 UTC");
}

TEST(LastedText, MinutesHoursDays) {
    const struct {
        std::int64_t seconds;
        const char* text;
    } cases[] = {
        {0, "0 min"},       {59, "0 min"},           {60, "1 min"},
        {3599, "59 min"},   {3600, "1 h 00 min"},    {3900, "1 h 05 min"},
        {86399, "23 h 59 min"}, {86400, "1 d 0 h 00 min"}, {90060, "1 d 1 h 01 min"},
        {-5, "0 min"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mxalert::LastedText(c.seconds), c.text) << c.seconds;
}

mxalert::Observation Seen(std::optional<bool> holds) {
    return {"cpu", holds, "cpu temperature 90 °C, limit 80", std::nullopt};
}

// Holding at run 1 and 2 starts it; the moment it began is the first run's.
TEST(Advance, TwoRunsStartAndTwoClearAFailedReadingChangesNothing) {
    common::AlertState state;
    const struct {
        std::optional<bool> holds;
        std::size_t messages;
    } runs[] = {{true, 0},  {std::nullopt, 0}, {false, 0}, {true, 0},     {true, 1}, {true, 0},
                {false, 0}, {std::nullopt, 0}, {true, 0},  {false, 0},    {false, 1}, {false, 0}};
    std::int64_t now = 1798858800;
    std::vector<std::string> all;
    for (const auto& r : runs) {
        const std::vector<std::string> m = mxalert::Advance(state, {Seen(r.holds)}, now, true);
        EXPECT_EQ(m.size(), r.messages) << now;
        all.insert(all.end(), m.begin(), m.end());
        now += 60;
    }
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], "ALERT cpu temperature 90 °C, limit 80, since 2027-01-02 03:03 UTC");
    EXPECT_EQ(all[1], "CLEARED cpu temperature 90 °C, limit 80, lasted 6 min since 2027-01-02 03:03 UTC");
    EXPECT_TRUE(state.conditions.empty());
}

TEST(Advance, AConditionNoLongerWatchedClearsAsAnyDoes) {
    common::AlertState state;
    mxalert::Advance(state, {Seen(true)}, 1798858800, true);
    mxalert::Advance(state, {Seen(true)}, 1798858860, true);
    EXPECT_TRUE(mxalert::Advance(state, {}, 1798858920, true).empty());
    EXPECT_EQ(mxalert::Advance(state, {}, 1798858980, true),
              std::vector<std::string>{
                  "CLEARED cpu temperature 90 °C, limit 80, lasted 2 min since 2027-01-02 03:00 UTC"});
}

}  // namespace
