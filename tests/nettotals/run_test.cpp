#include <gtest/gtest.h>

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
             {"--days", "0"}, {"--days", "x"}, {"--months", "-3"}, {"--days"}, {"extra"}}) {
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

}  // namespace
