#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/layout.h"
#include "tests/support/sandbox.h"

namespace {

const std::string kLog = std::string(common::layout::kTrafficLog);

class NettotalsRun : public ::testing::Test {
  protected:
    void SetUp() override { sandbox::Reset(); }
    sandbox::RunResult Totals(std::vector<std::string> args, std::string clock = "") {
        sandbox::RunOptions options;
        options.args = std::move(args);
        options.frozen_clock = std::move(clock);
        return sandbox::Run(sandbox::Program("nettotals"), options);
    }
};

TEST_F(NettotalsRun, MissingLogAndWrongOptions) {
    auto r = Totals({});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "The file does not exist: \"" + sandbox::Path(kLog) + "\".\n");
    sandbox::WriteFile(sandbox::Path(kLog), "1767225600 0 0\n");
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--days", "0"}, {"--days", "x"}, {"--months", "-3"}, {"--days"}, {"extra"},
             {"--json", "--html"}}) {
        r = Totals(args);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
    }
}

// Ten days of January 2026 at 00:00 UTC, noon of the 10th: the month so far
// is 9.5 days of its 31, so the estimate is 31 / 9.5 times the bytes.
TEST_F(NettotalsRun, JsonOfExactCounts) {
    sandbox::WriteFile(sandbox::Path(kLog),
                       "1767225600 0 0\n"
                       "1767225660 1000 100\n"     // 2026-01-01
                       "1767312000 -1 -1\n"
                       "1767312060 500 50\n"       // 2026-01-02: counters restarted
                       "1767916800 1500 250\n"     // 2026-01-09 00:00
                       "1767960000 1900 300\n"     // 2026-01-09 12:00
                       "1768046400 2000 3");       // cut short: not counted
    auto r = Totals({"--json", "--days", "3", "--months", "2"}, "2026-01-10 12:00:00");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\"days\": [\n"
                         "    {\"day\": \"2026-01-08\", \"received\": 0, \"sent\": 0, \"total\": 0},\n"
                         "    {\"day\": \"2026-01-09\", \"received\": 1400, \"sent\": 250, \"total\": 1650},\n"
                         "    {\"day\": \"2026-01-10\", \"received\": 0, \"sent\": 0, \"total\": 0}\n"
                         "  ]"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("    {\"month\": \"2025-12-01\", \"received\": 0, \"sent\": 0, \"total\": 0},\n"
                         "    {\"month\": \"2026-01-01\", \"received\": 2900, \"sent\": 400, \"total\": 3300}\n"),
              std::string::npos)
        << r.out;
    // 3300 * 31 / 9.5 = 10768.42...
    EXPECT_NE(r.out.find("\"this_month\": {\"from\": \"2026-01-01\", \"to\": \"2026-02-01\", "
                         "\"received\": 2900, \"sent\": 400, \"total\": 3300, \"estimate\": 10768}"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"busiest\": [\n"
                         "    {\"day\": \"2026-01-09\", \"received\": 1400, \"sent\": 250, \"total\": 1650},\n"
                         "    {\"day\": \"2026-01-01\", \"received\": 1000, \"sent\": 100, \"total\": 1100},\n"
                         "    {\"day\": \"2026-01-02\", \"received\": 500, \"sent\": 50, \"total\": 550}\n"
                         "  ]\n}\n"),
              std::string::npos)
        << r.out;
}

// Billing months from the 28th: February's runs from 2026-02-28 00:00 to
// 2026-03-28 00:00, its 28 days holding the 1st of March; the day before
// belongs to January's. At noon of 2026-03-28 half a day of the 31 to
// 2026-04-28 is gone: the estimate is 62 times the bytes so far.
TEST_F(NettotalsRun, BillingMonthsFromThe28thAcrossFebruary) {
    sandbox::WriteFile(sandbox::Path(kLog),
                       "1772150400 0 0\n"          // 2026-02-27 00:00
                       "1772236740 100 10\n"       // 2026-02-27 23:59
                       "1772236860 300 30\n"       // 2026-02-28 00:01
                       "1772323260 700 70\n"       // 2026-03-01 00:01
                       "1774655940 1500 150\n"     // 2026-03-27 23:59
                       "1774656030 3100 310\n");   // 2026-03-28 00:00:30
    sandbox::WriteFile(sandbox::Path(std::string(common::layout::kSettings)),
                       "month-start = 28\n");
    auto r = Totals({"--json", "--months", "3"}, "2026-03-28 12:00:00");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\"month_start\": 28,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"months\": [\n"
                         "    {\"month\": \"2026-01-28\", \"received\": 100, \"sent\": 10, \"total\": 110},\n"
                         "    {\"month\": \"2026-02-28\", \"received\": 1400, \"sent\": 140, \"total\": 1540},\n"
                         "    {\"month\": \"2026-03-28\", \"received\": 1600, \"sent\": 160, \"total\": 1760}\n"
                         "  ]"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"this_month\": {\"from\": \"2026-03-28\", \"to\": \"2026-04-28\", "
                         "\"received\": 1600, \"sent\": 160, \"total\": 1760, \"estimate\": 109120}"),
              std::string::npos)
        << r.out;
}

// A bad line of the settings is one line on standard error and keeps its
// key's default: the report is the one of no settings file, and so it is
// of the defaults written out.
TEST_F(NettotalsRun, SettingsProblemsGoToStandardErrorAndTheDefaultsStay) {
    sandbox::WriteFile(sandbox::Path(kLog), "1767225600 0 0\n1767225660 1536 2097152\n");
    const std::string settings = sandbox::Path(std::string(common::layout::kSettings));
    const std::string errors = sandbox::Root() + "/errors";
    auto report = [&] {
        sandbox::RunOptions options;
        options.args = {"-c", "exec \"$0\" --json 2>\"$1\"", sandbox::Program("nettotals"), errors};
        options.frozen_clock = "2026-01-01 06:00:00";
        return sandbox::Run("/bin/sh", options);
    };
    const auto none = report();
    ASSERT_EQ(none.status, 0) << none.out;
    EXPECT_EQ(sandbox::ReadFile(errors), "");
    EXPECT_NE(none.out.find("\"month_start\": 1,"), std::string::npos) << none.out;
    EXPECT_NE(none.out.find("\"quota\": null,"), std::string::npos) << none.out;

    sandbox::WriteFile(settings,
                       "interface = ppp0\nmonth-start = 1\ndays = local\n"
                       "link-receive = 1000000\nlink-transmit = 128000\n");
    auto r = report();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, none.out);
    EXPECT_EQ(sandbox::ReadFile(errors), "");

    sandbox::WriteFile(settings, "month-start = 31\nquota = 5g\ncolour = red\ndays = UTC\n");
    r = report();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, none.out);
    EXPECT_EQ(sandbox::ReadFile(errors),
              settings + ":1: month-start \"31\" is not a day from 1 to 28; the default 1 stays\n" +
                  settings +
                  ":2: quota \"5g\" is not 1 to 2^62 bytes (suffix k M G T or Ki Mi Gi Ti); the "
                  "default (none) stays\n" +
                  settings + ":3: unknown key \"colour\"; it is left out\n" + settings +
                  ":4: days \"UTC\" is not local or utc; the default local stays\n");
}

TEST_F(NettotalsRun, TextTableIntoAFreshFile) {
    sandbox::WriteFile(sandbox::Path(kLog), "1767225600 0 0\n1767225660 1536 2097152\n");
    const std::string out = sandbox::Root() + "/totals.txt";
    sandbox::WriteFile(out, "old\n");
    auto r = Totals({"--days", "1", "--months", "1", "-o", out}, "2026-01-01 06:00:00");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(sandbox::ReadFile(out),
              "Traffic of ppp0, the last 1 days\n"
              "              received        sent       total\n"
              "2026-01-01     1.5 KiB     2.0 MiB     2.0 MiB\n"
              "\n"
              "Billing months from day 1, the last 1\n"
              "              received        sent       total\n"
              "2026-01-01     1.5 KiB     2.0 MiB     2.0 MiB\n"
              "\n"
              "This month, 2026-01-01 to 2026-02-01: 2.0 MiB so far, 248.2 MiB by its end at this rate\n"
              "\n"
              "The busiest days\n"
              "              received        sent       total\n"
              "2026-01-01     1.5 KiB     2.0 MiB     2.0 MiB\n");
}

// The page holds the text table's values, the quota of the settings among
// them, and the page it links is the status page beside it.
TEST_F(NettotalsRun, PageIntoAFreshFile) {
    sandbox::WriteFile(sandbox::Path(kLog), "1767225600 0 0\n1767225660 1536 2097152\n");
    sandbox::WriteFile(sandbox::Path(std::string(common::layout::kSettings)), "quota = 1Gi\n");
    const std::string out = sandbox::Root() + "/totals.htm";
    sandbox::WriteFile(out, "old\n");
    auto r = Totals({"--html", "--days", "1", "--months", "1", "-o", out}, "2026-01-01 06:00:00");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    const std::string page = sandbox::ReadFile(out);
    const std::string row = "<tr><td>2026-01-01</td><td>1.5 KiB</td><td>2.0 MiB</td><td>2.0 MiB</td></tr>\n";
    for (const std::string& part : std::vector<std::string>{
             "<h1>Traffic of ppp0 by day and month</h1>\n",
             "<h2>This month, 2026-01-01 to 2026-02-01</h2>\n"
             "<p>2.0 MiB so far, 248.2 MiB by its end at this rate.</p>\n"
             "<p>Quota: 0.2% of 1.0 GiB used, 24.2% by the month's end at this rate.</p>\n",
             "<h2>The last 1 days</h2>\n<table>\n"
             "<tr><th>day</th><th>received</th><th>sent</th><th>total</th></tr>\n" + row +
                 "</table>\n",
             "<h2>Billing months from day 1, the last 1</h2>\n<table>\n"
             "<tr><th>from</th><th>received</th><th>sent</th><th>total</th></tr>\n" + row,
             "<h2>The busiest days</h2>\n<table>\n"
             "<tr><th>day</th><th>received</th><th>sent</th><th>total</th></tr>\n" + row,
             "<a href=\"" + std::string(common::layout::kPage) + "\">"})
        EXPECT_NE(page.find(part), std::string::npos) << part << "\n" << page;
}

// Known traffic sampled minute by minute by the real netsampler, from a fake
// ifconfig, across midnight and a redial: each day's total is the traffic
// put on the link in the minutes sampled that day.
TEST_F(NettotalsRun, DaysHoldTheTrafficTheLinkCarried) {
    const std::string link = sandbox::Root() + "/link";
    sandbox::FakeTool("ifconfig",
                      "read rx tx <'" + link + "'\n"
                      "echo ppp0\n"
                      "[ \"$rx\" = down ] && exit 0\n"
                      "echo \"  RX bytes:$rx (0 B)  TX bytes:$tx (0 B)\"");
    std::uint64_t rx = 5000000, tx = 600000;  // counted before the log begins
    std::uint64_t carried[2][2] = {};          // 2026-01-05 and -06, received and sent
    for (int i = 0; i < 20; ++i) {
        const int minute = 50 + i;  // 23:50 to 00:09
        const bool down = i == 5;   // the redial: no reading, counters from 0 after
        if (i > 0 && !down) {
            rx += 1000 * static_cast<std::uint64_t>(i);
            tx += 100 * static_cast<std::uint64_t>(i);
            carried[minute >= 60][0] += 1000 * static_cast<std::uint64_t>(i);
            carried[minute >= 60][1] += 100 * static_cast<std::uint64_t>(i);
        }
        if (down) rx = tx = 0;
        sandbox::WriteFile(link, down ? "down down\n" : std::to_string(rx) + " " + std::to_string(tx) + "\n");
        char clock[32];
        std::snprintf(clock, sizeof clock, "2026-01-%02d %02d:%02d:00", minute >= 60 ? 6 : 5,
                      minute >= 60 ? 0 : 23, minute % 60);
        sandbox::RunOptions options;
        options.frozen_clock = clock;
        ASSERT_EQ(sandbox::Run(sandbox::Program("netsampler"), options).status, 0) << clock;
    }
    ASSERT_NE(sandbox::ReadFile(sandbox::Path(kLog)).find(" -1 -1\n"), std::string::npos);
    // By hand: minutes 1 to 9 but 5 on the first day, 10 to 19 on the second.
    ASSERT_EQ(carried[0][0], 40000u);
    ASSERT_EQ(carried[1][0], 145000u);
    auto r = Totals({"--json", "--days", "2"}, "2026-01-06 00:10:00");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto day = [](const char* name, std::uint64_t received, std::uint64_t sent) {
        return std::string("{\"day\": \"") + name + "\", \"received\": " + std::to_string(received) +
               ", \"sent\": " + std::to_string(sent) +
               ", \"total\": " + std::to_string(received + sent) + "}";
    };
    EXPECT_NE(r.out.find("\"days\": [\n    " + day("2026-01-05", carried[0][0], carried[0][1]) +
                         ",\n    " + day("2026-01-06", carried[1][0], carried[1][1]) + "\n  ]"),
              std::string::npos)
        << r.out << sandbox::ReadFile(sandbox::Path(kLog));
}

}  // namespace
