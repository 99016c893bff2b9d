#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "common/counting.h"
#include "tests/support/skip.h"
#include "tests/support/tempdir.h"
#include "tests/support/zone.h"

namespace {
using namespace counting;
using logs::TrafficSample;

// Moments worked out from the calendar: 00:00 UTC on each day.
constexpr Number kJan1 = 1767225600;       // 2026-01-01
constexpr Number kMar29 = 1774742400;      // 2026-03-29, Berlin's clocks go 02:00 -> 03:00
constexpr Number kOct25 = 1792886400;      // 2026-10-25, Berlin's clocks go 03:00 -> 02:00
constexpr Number kNextJan1 = 1798761600;   // 2027-01-01
constexpr Number kBerlinMar29 = kMar29 - 3600;        // 00:00 CET
constexpr Number kBerlinMar30 = kMar29 + 22 * 3600;   // 00:00 CEST, 23 hours later
constexpr Number kBerlinOct25 = kOct25 - 2 * 3600;    // 00:00 CEST
constexpr Number kBerlinOct26 = kOct25 + 23 * 3600;   // 00:00 CET, 25 hours later

struct Booked {
    Day day;
    Bytes bytes;
};

struct Case {
    const char* name;
    const char* zone;
    bool utc;
    Link link;
    std::vector<TrafficSample> lines;
    std::vector<Booked> days;
};

const Link kFast{1000000, 128000};

const std::vector<Case> kCases = {
    {"counters rise", "UTC", false, kFast,
     {{kJan1, 100, 10}, {kJan1 + 60, 250, 30}, {kJan1 + 120, 400, 35}},
     {{20260101, {300, 25}}}},
    {"a restart counts the new counter whole", "UTC", false, kFast,
     {{kJan1, 1000, 500}, {kJan1 + 60, 300, 200}, {kJan1 + 120, 350, 260}},
     {{20260101, {350, 260}}}},
    {"one counter restarts, the other does not", "UTC", false, kFast,
     {{kJan1, 1000, 500}, {kJan1 + 60, 300, 700}},
     {{20260101, {300, 200}}}},
    {"failed readings between, within what the link carries", "UTC", false, {1000, 100},
     {{kJan1, 100, 10}, {kJan1 + 60, -1, -1}, {kJan1 + 120, 10100, 1010}},
     {{20260101, {10000, 1000}}}},
    // 120 s of a 10 B/s link carry 1200 bytes, of a 1 B/s link 120.
    {"failed readings between, more than the link carries", "UTC", false, {10, 1},
     {{kJan1, 100, 10}, {kJan1 + 60, -1, -1}, {kJan1 + 120, 5000, 100}},
     {{20260101, {5000, 90}}}},
    {"the first 64-bit line after a failed reading", "UTC", false, kFast,
     {{kJan1, 2000000000, 300000000}, {kJan1 + 60, -1, -1}, {kJan1 + 120, 50000000000, 300001000}},
     {{20260101, {50000000000, 1000}}}},
    {"failed readings first count nothing", "UTC", false, kFast,
     {{kJan1, -1, -1}, {kJan1 + 60, -1, -1}, {kJan1 + 120, 700, 70}, {kJan1 + 180, 710, 75}},
     {{20260101, {10, 5}}}},
    {"a gap of hours without failed readings is counted", "UTC", false, {10, 1},
     {{kJan1, 100, 10}, {kJan1 + 5 * 3600, 900000, 5000}},
     {{20260101, {899900, 4990}}}},
    {"the last minute of a day", "UTC", false, kFast,
     {{kJan1 + 86400 - 120, 0, 0}, {kJan1 + 86400 - 1, 70, 7}, {kJan1 + 86400 + 30, 100, 10}},
     {{20260101, {70, 7}}, {20260102, {30, 3}}}},
    {"a 23-hour day in Berlin", "Europe/Berlin", false, kFast,
     {{kBerlinMar29 - 60, 0, 0},
      {kBerlinMar29, 5, 1},
      {kBerlinMar30 - 60, 105, 11},
      {kBerlinMar30, 106, 12}},
     {{20260329, {105, 11}}, {20260330, {1, 1}}}},
    {"the same lines in UTC days", "Europe/Berlin", true, kFast,
     {{kBerlinMar29 - 60, 0, 0},
      {kBerlinMar29, 5, 1},
      {kBerlinMar30 - 60, 105, 11},
      {kBerlinMar30, 106, 12}},
     {{20260328, {5, 1}}, {20260329, {101, 11}}}},
    {"a 25-hour day in Berlin", "Europe/Berlin", false, kFast,
     {{kBerlinOct25 - 60, 0, 0},
      {kBerlinOct25 + 60, 10, 1},
      {kOct25 + 3600, 20, 1},  // 01:00 UTC, 02:00 CET the second time
      {kBerlinOct26 - 60, 30, 2},
      {kBerlinOct26, 31, 3}},
     {{20261025, {30, 2}}, {20261026, {1, 1}}}},
    {"a year's end", "UTC", false, kFast,
     {{kNextJan1 - 120, 0, 0}, {kNextJan1 - 60, 10, 1}, {kNextJan1, 30, 4}},
     {{20261231, {10, 1}}, {20270101, {20, 3}}}},
};

TEST(Counting, CasesWorkedOutByHand) {
    MOXBREL_NEED(::access("/usr/share/zoneinfo/Europe/Berlin", R_OK) == 0,
                 "needs the time zone data (package tzdata)");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Zone zone(c.zone);
        Tally tally(c.link, c.utc);
        for (const TrafficSample& line : c.lines)
            tally.Take(line);
        std::vector<Booked> got;
        for (const auto& [day, bytes] : tally.Days())
            got.push_back({day, bytes});
        ASSERT_EQ(got.size(), c.days.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].day, c.days[i].day);
            EXPECT_EQ(got[i].bytes.received, c.days[i].bytes.received) << got[i].day;
            EXPECT_EQ(got[i].bytes.sent, c.days[i].bytes.sent) << got[i].day;
        }
    }
}

TEST(Counting, BillingMonths) {
    struct {
        Day day;
        int start;
        Day month;
    } cases[] = {
        {20260227, 28, 20260128}, {20260228, 28, 20260228}, {20260301, 28, 20260228},
        {20260327, 28, 20260228}, {20260328, 28, 20260328}, {20270105, 28, 20261228},
        {20261231, 1, 20261201},  {20270101, 1, 20270101},  {20240229, 1, 20240201},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BillingMonthOf(c.day, c.start), c.month) << c.day << " from " << c.start;
    }
    EXPECT_EQ(NextBillingMonth(20261228), 20270128);
    EXPECT_EQ(PreviousBillingMonth(20260128), 20251228);
}

TEST(Counting, DaysAndMonthsTakeTheirLengthAsTheyFall) {
    MOXBREL_NEED(::access("/usr/share/zoneinfo/Europe/Berlin", R_OK) == 0,
                 "needs the time zone data (package tzdata)");
    Zone zone("Europe/Berlin");
    const Calendar local(false);
    EXPECT_EQ(local.Start(20260329), kBerlinMar29);
    EXPECT_EQ(local.Start(20260330), kBerlinMar30);
    EXPECT_EQ(local.Start(20261025), kBerlinOct25);
    EXPECT_EQ(local.Start(20261026), kBerlinOct26);
    // February's billing month from the 28th: 28 days; April's from the
    // 28th of March loses the hour of the 29th.
    EXPECT_EQ(local.Start(20260328) - local.Start(20260228), 28 * 86400);
    EXPECT_EQ(local.Start(20260428) - local.Start(20260328), 31 * 86400 - 3600);
    const Calendar utc(true);
    EXPECT_EQ(utc.Start(20260329), kMar29);
    EXPECT_EQ(Calendar::Next(20240228), 20240229);
    EXPECT_EQ(Calendar::Next(20260228), 20260301);
    EXPECT_EQ(Calendar::Next(20261231), 20270101);
    EXPECT_EQ(Calendar::Previous(20270101), 20261231);
    EXPECT_EQ(Calendar::Previous(20240301), 20240229);
}

// The log read the plain way: split at LF, CR and CR LF, a last line without
// its end left out, every line through the full check.
DayTotals ReadPlainly(const std::string& text, Link link) {
    Tally tally(link, true);
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) break;
        TrafficSample sample{};
        if (logs::ParseTrafficLine(std::string_view(text).substr(at, end - at), sample))
            tally.Take(sample);
        at = end + 1;
        if (text[end] == '\r' && at < text.size() && text[at] == '\n') ++at;
    }
    return tally.Days();
}

TEST(Counting, TheWholeLogCountsAsItsLinesReadPlainly) {
    // Counters of every length from one digit to eleven, restarting now and
    // then, over several days; among them the odd lines a quick reading
    // could get wrong.
    const char* const odd[] = {
        "%lld  %lld %lld\n",                       // an extra blank: refused
        "%lld %lld  %lld\n",                       // before the third: taken
        "%lld %lld %lld\r\n",                      // CR LF
        "%lld %lld %lld\r",                        // CR alone
        "000%lld 000%lld 0%lld\n",                 // leading zeros
        "%lld -1 -1\n",                            // a failed reading
        "%lld %lld -1\n",                          // half a failed reading
        "%lld 18446744073709551615 %lld\n",        // 20 digits, past 2^64: refused
        "%lld 99999999999999999999 %lld\n",        // 20 digits: refused
        "%lld 9000000000000000000 %lld\n",         // 19 digits: taken
        "%lld %lld %lld \n",                       // a blank at the end: refused
        "%lld -%lld %lld\n",                       // a negative counter, failed too
    };
    std::string text;
    long long stamp = kJan1 - 7 * 86400, rx = 0, tx = 0;
    unsigned state = 12345;
    auto next = [&state](unsigned most) {
        state = state * 1103515245 + 12345;
        return (state >> 8) % most;
    };
    char line[128];
    for (int i = 0; i < 30000; ++i) {
        stamp += 60;
        rx += next(1u << (i / 1000 % 24 + 1));
        tx += next(1u << (i / 1500 % 20 + 1));
        if (i % 2500 == 2499) rx = tx = 0;
        if (i % 7000 == 100) rx += 90000000000;  // eleven digits for a while
        const char* form = i % 97 == 5 ? odd[next(std::size(odd))] : "%lld %lld %lld\n";
        // Now and then a stamp of nine digits, from 1975.
        std::snprintf(line, sizeof line, form, i % 89 == 7 ? stamp / 10 : stamp, rx, tx);
        text += line;
    }
    text += std::to_string(stamp + 60) + " 999999999999 9";  // cut short
    TempDir dir;
    const std::string path = dir / "netst.log";
    std::ofstream(path, std::ios::binary) << text;
    for (const Link link : {kFast, Link{10, 1}}) {
        const DayTotals expected = ReadPlainly(text, link);
        ASSERT_GE(expected.size(), 8u);
        EXPECT_EQ(CountLog(path, link, true), expected);
    }
}

}  // namespace

namespace {

TEST(Counting, ALongLogGivesTheTotalsWorkedOutByHand) {
    // Line i, 4 seconds apart from 2026-01-01 00:00 UTC: 21,600 lines a day.
    // The counters rise by 7 and 3 a line from 1,000,000,000 and 0 (so the
    // sent counter grows from one digit to five); the received one restarts
    // at line 25,000 at 1,000,000,000 again, as many digits as before, and
    // rises as before. Among them stand lines that change nothing: refused
    // ones and failed readings within what the link carries, one every 97
    // lines and one across every 64 KiB of the file (the first read block's
    // end, 256 KiB, among them), each of those followed by a usual line
    // ended by CR LF.
    const char* const odd[] = {"garbage\n", "%lld -1 -1\n", "%lld %lld -1\n", "%lld  -1 5\n"};
    std::string text;
    char line[64];
    auto usual = [&](long long i, const char* end) {
        const long long rx = 1000000000 + 7 * (i < 25000 ? i : i - 25000);
        const long long tx = 3 * i;
        std::snprintf(line, sizeof line, "%lld %lld %lld%s", kJan1 + 4 * i, rx, tx, end);
        return std::string(line);
    };
    std::size_t boundary = 1 << 16;
    for (long long i = 0; i < 30000; ++i) {
        if (i > 0 && (i % 97 == 0 || text.size() + 32 > boundary)) {
            std::snprintf(line, sizeof line, odd[i % 4], kJan1 + 4 * i - 2, 1000000000 + 7 * i);
            text += line;
            if (text.size() > boundary) {
                boundary += 1 << 16;
                text += usual(i, "\r\n");
                continue;
            }
        }
        text += usual(i, "\n");
    }
    text += usual(30000, "");  // cut short: left out
    ASSERT_GT(text.size(), 12u << 16);
    TempDir dir;
    const std::string path = dir / "netst.log";
    std::ofstream(path, std::ios::binary) << text;
    // The first day's 21,599 steps; the second day's 8,400, of which the
    // received counter's restart counts its whole 1,000,000,000.
    const DayTotals expected = {{20260101, {7 * 21599, 3 * 21599}},
                                {20260102, {7 * 3400 + 1000000000 + 7 * 4999, 3 * 8400}}};
    EXPECT_EQ(CountLog(path, kFast, true), expected);
}

}  // namespace
