#include "statuspage/glance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "tests/support/sandbox.h"
#include "tests/support/tempdir.h"
#include "tests/support/zone.h"

namespace {
using namespace statuspage;

// "2027-01-15 12:00:10", UTC, as epoch seconds.
std::int64_t At(const char* utc) {
    std::tm tm{};
    EXPECT_NE(::strptime(utc, "%Y-%m-%d %H:%M:%S", &tm), nullptr) << utc;
    return static_cast<std::int64_t>(::timegm(&tm));
}

// A log line at a UTC moment: "2027-01-15 11:59:00 63940 6500".
std::string Line(const char* utc, const char* rest) {
    return std::to_string(At(utc)) + " " + rest + "\n";
}

void ExpectGlance(const Glance& got, const Glance& want, const std::string& what) {
    EXPECT_EQ(got.link, want.link) << what;
    EXPECT_EQ(got.receive_rate, want.receive_rate) << what;
    EXPECT_EQ(got.send_rate, want.send_rate) << what;
    EXPECT_EQ(got.today_received, want.today_received) << what;
    EXPECT_EQ(got.today_sent, want.today_sent) << what;
    EXPECT_EQ(got.month_from, want.month_from) << what;
    EXPECT_EQ(got.month_received, want.month_received) << what;
    EXPECT_EQ(got.month_sent, want.month_sent) << what;
    EXPECT_EQ(got.month_estimate, want.month_estimate) << what;
    EXPECT_EQ(got.quota_used, want.quota_used) << what;
    EXPECT_EQ(got.net1_peak, want.net1_peak) << what;
    EXPECT_EQ(got.net1_peak_at, want.net1_peak_at) << what;
    EXPECT_EQ(got.net2_peak, want.net2_peak) << what;
    EXPECT_EQ(got.net2_peak_at, want.net2_peak_at) << what;
    EXPECT_EQ(got.temp_high, want.temp_high) << what;
    EXPECT_EQ(got.temp_last, want.temp_last) << what;
}

// Every expected value below is worked out by hand from the lines: the bytes
// between successive good lines, a smaller counter counted whole, and across
// failed readings a jump beyond what the link carries counted whole too.
TEST(LookAtLogs, TellsTheLinkTheTrafficAndTheTemperaturesOfTheLogsEnds) {
    // A restart on the 10th; today 1000 + 1000 + 61440 received, 400 + 50 +
    // 6000 sent; the month adds 2000 and 500 received, 200 and 50 sent. The
    // estimate: 72640 bytes in 14 days 12:00:10 of a 31-day month.
    const std::string restart =
        Line("2026-12-31 23:59:00", "1000 100") + Line("2027-01-01 00:01:00", "3000 300") +
        Line("2027-01-10 08:00:00", "500 50") + Line("2027-01-15 00:00:00", "1500 450") +
        Line("2027-01-15 11:58:00", "2500 500") + Line("2027-01-15 11:59:00", "63940 6500");
    const std::string restart_temps =
        Line("2027-01-14 23:59:00", "70 40 30") + Line("2027-01-15 03:00:00", "50 41 -1") +
        Line("2027-01-15 09:30:00", "55 42 -1") + Line("2027-01-15 10:30:00", "55 42 -1") +
        Line("2027-01-15 11:59:00", "48 -1 -1");
    // Down since 11:00 CET; the last good bytes came at 00:30 CET, on the
    // 15th in Berlin but on the 14th in UTC.
    const std::string down =
        Line("2027-01-14 22:30:00", "1000 1000") + Line("2027-01-14 23:30:00", "3000 1500") +
        Line("2027-01-15 10:00:00", "-1 -1") + Line("2027-01-15 10:01:00", "-1 -1") +
        Line("2027-01-15 11:59:00", "-1 -1");
    const std::string down_temps =
        Line("2027-01-14 23:30:00", "80 40 40") + Line("2027-01-15 11:00:00", "60 45 50");
    // Quarter-hour lines with failed readings between: 450000 and 9000 in
    // the first quarter (500 and 10 bytes a second), then 10000 and 1000
    // across a failed reading, then a jump of 3540000 across another, more
    // than a link of 1000 bytes a second carries in 1800 s: a restart, the
    // counter counted whole, 4000000.
    const std::string quarters =
        Line("2027-01-15 09:00:00", "0 0") + Line("2027-01-15 09:15:00", "450000 9000") +
        Line("2027-01-15 09:30:00", "-1 -1") + Line("2027-01-15 09:45:00", "460000 10000") +
        Line("2027-01-15 10:00:00", "-1 -1") + Line("2027-01-15 10:15:00", "4000000 12000") +
        Line("2027-01-15 10:30:00", "4000000 12000");
    // A billing month from the 28th, across February's end.
    const std::string february = Line("2027-02-27 23:59:00", "100 100") +
                                 Line("2027-02-28 00:00:00", "1124 200") +
                                 Line("2027-03-01 00:00:00", "2148 300");

    // Each chart's busiest column follows netchart's rule: a column whose two
    // ends find the same sample counts 1 byte, so in a log of sparse lines
    // the busiest is the earliest such column, 0 bytes a second.
    const struct {
        const char* what;
        const char* zone;
        int month_start;
        bool utc;
        std::int64_t quota;  // 0: none
        std::int64_t link;   // both ways, bytes a second
        std::string net;
        std::string temps;
        const char* now;
        Glance want;
    } cases[] = {
        {"up since a restart inside the month",
         "UTC",
         1,
         true,
         0,
         1000000,
         restart,
         restart_temps,
         "2027-01-15 12:00:10",
         {"up since 2027-01-10 08:00 UTC", "1.0 KiB/s", "100 B/s", "62.0 KiB", "6.3 KiB",
          "2027-01-01", "64.4 KiB", "6.5 KiB", "151.7 KiB", "", "1.0 KiB/s received, 100 B/s sent",
          "2027-01-15 11:59 UTC", "0 B/s received, 0 B/s sent", "2027-01-10 08:00 UTC",
          "55 \u00B0C (CPU) at 2027-01-15 09:30 UTC", "CPU 48 \u00B0C, board 42 \u00B0C"}},
        {"down since, days in Berlin, a billing month from the 15th, a quota",
         "Europe/Berlin",
         15,
         false,
         100000,
         1000000,
         down,
         down_temps,
         "2027-01-15 12:00:10",
         {"down since 2027-01-15 11:00 CET", "0 B/s", "0 B/s", "2.0 KiB", "500 B", "2027-01-15",
          "2.0 KiB", "500 B", "139.7 KiB", "2.5% of 97.7 KiB", "", "", "0 B/s received, 0 B/s sent",
          "2027-01-14 23:30 CET", "80 \u00B0C (CPU) at 2027-01-15 00:30 CET",
          "CPU 60 \u00B0C, board 45 \u00B0C, third sensor 50 \u00B0C"}},
        {"the same logs with days in UTC",
         "Europe/Berlin",
         15,
         true,
         100000,
         1000000,
         down,
         down_temps,
         "2027-01-15 12:00:10",
         {"down since 2027-01-15 10:00 UTC", "0 B/s", "0 B/s", "0 B", "0 B", "2027-01-15", "0 B",
          "0 B", "0 B", "0.0% of 97.7 KiB", "", "", "0 B/s received, 0 B/s sent",
          "2027-01-14 22:30 UTC", "60 \u00B0C (CPU) at 2027-01-15 11:00 UTC",
          "CPU 60 \u00B0C, board 45 \u00B0C, third sensor 50 \u00B0C"}},
        {"failed readings between good lines, a jump beyond the link",
         "UTC",
         1,
         true,
         0,
         1000,
         quarters,
         "",
         "2027-01-15 12:00:10",
         {"up since 2027-01-15 10:15 UTC", "0 B/s", "0 B/s", "4.3 MiB", "11.7 KiB", "2027-01-01",
          "4.3 MiB", "11.7 KiB", "9.1 MiB", "", "0 B/s received, 0 B/s sent",
          "2027-01-15 09:00 UTC", "500 B/s received, 10 B/s sent", "2027-01-15 09:15 UTC", "", ""}},
        {"a billing month from the 28th across February",
         "UTC",
         28,
         true,
         0,
         1000000,
         february,
         "",
         "2027-03-01 12:00:10",
         {"up since before 2027-02-27 23:59 UTC", "0 B/s", "0 B/s", "1.0 KiB", "100 B",
          "2027-02-28", "2.0 KiB", "200 B", "41.0 KiB", "", "", "", "1 B/s received, 0 B/s sent",
          "2027-02-28 00:00 UTC", "", ""}},
        {"no logs", "UTC", 1, true, 0, 1000000, "", "", "2027-01-15 12:00:10", {}},
    };
    for (const auto& c : cases) {
        Zone zone(c.zone);
        TempDir dir;
        const std::string net = dir / "netst.log";
        const std::string temps = dir / "tempst.log";
        if (!c.net.empty()) sandbox::WriteFile(net, c.net);
        if (!c.temps.empty()) sandbox::WriteFile(temps, c.temps);
        common::Settings settings;
        settings.month_start = c.month_start;
        settings.days_utc = c.utc;
        if (c.quota) settings.quota = c.quota;
        settings.link_receive = c.link;
        settings.link_transmit = c.link;
        ExpectGlance(LookAtLogs(net, temps, At(c.now), settings), c.want, c.what);
    }
}

}  // namespace
