#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "common/file.h"
#include "common/linereader.h"
#include "common/logs/newest.h"
#include "mxexport/exposition.h"
#include "mxexport/readings.h"
#include "tests/support/tempdir.h"

namespace {

using mxexport::History;
using mxexport::Newest;
using mxexport::TemperatureReading;
using mxexport::TrafficReading;

// A want of nullopt marks a line that must be refused; otherwise it holds the stamp and the three
// sensor values, where -1 is a failed reading.
struct TemperatureCase {
    const char* line;
    std::optional<TemperatureReading> want;
};

TEST(ReadTemperatureLine, TakesTheChartsRulesAndFailedReadings) {
    const TemperatureCase cases[] = {
        {"1700000000 45 32 40", TemperatureReading{1700000000, {45, 32, 40}}},
        {"1700000000 -1 32 40", TemperatureReading{1700000000, {-1, 32, 40}}},
        {"1700000000 45 -1 40", TemperatureReading{1700000000, {45, -1, 40}}},
        {"1700000000 45 32 -1", TemperatureReading{1700000000, {45, 32, -1}}},
        {"1700000000 -1 -1 -1", TemperatureReading{1700000000, {-1, -1, -1}}},
        {"1700000000 45 32   -1", TemperatureReading{1700000000, {45, 32, -1}}},
        {"1700000000 045 0 7", TemperatureReading{1700000000, {45, 0, 7}}},
        {"2147483647 99 99 99", TemperatureReading{2147483647, {99, 99, 99}}},
        {"-1 45 32 40", std::nullopt},  // the stamp is never -1
        {"1700000000 -2 32 40", std::nullopt},
        {"1700000000 -01 32 40", std::nullopt},
        {"1700000000 -10 32 40", std::nullopt},
        {"1700000000 -1-1 32 40", std::nullopt},
        {"1700000000 - 32 40", std::nullopt},
        {"1700000000 45  32 40", std::nullopt},
        {"1700000000  45 32 40", std::nullopt},
        {" 1700000000 45 32 40", std::nullopt},
        {"1700000000 45 32 40 ", std::nullopt},
        {"1700000000 45 32 -1 ", std::nullopt},
        {"1700000000 45 32", std::nullopt},
        {"1700000000 45 32 40 1", std::nullopt},
        {"1700000000 45 32 2147483648", TemperatureReading{1700000000, {45, 32, 2147483648}}},
        {"2147483648 45 32 40", TemperatureReading{2147483648, {45, 32, 40}}},
        {"9223372036854775807 -1 32 40", TemperatureReading{INT64_MAX, {-1, 32, 40}}},
        {"1700000000 45 32 9223372036854775808", std::nullopt},
        {"9223372036854775808 45 32 40", std::nullopt},
        {"1700000000 45\t32 40", std::nullopt},
        {"1700000000 45.5 32 40", std::nullopt},
        {"1700000000 +45 32 40", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        TemperatureReading got{7, {7, 7, 7}};
        bool accepted = mxexport::ReadTemperatureLine(c.line, got);
        EXPECT_EQ(accepted, c.want.has_value()) << '"' << c.line << '"';
        if (accepted && c.want) {
            EXPECT_EQ(got, *c.want) << '"' << c.line << '"';
        }
    }
}

// The exporter counts exactly the traffic lines that netchart does; netchart's
// own table covers the check, these the cases the exporter gives meaning to.
TEST(ReadTrafficLine, IsNetchartsCheck) {
    TrafficReading r{};
    EXPECT_TRUE(mxexport::ReadTrafficLine("1700000000 -1 -1", r));
    EXPECT_FALSE(logs::HasCounts(r));
    EXPECT_TRUE(mxexport::ReadTrafficLine("1700000000 0 0", r));
    EXPECT_TRUE(logs::HasCounts(r));
    EXPECT_FALSE(mxexport::ReadTrafficLine("1700000000 1 2 ", r));
    EXPECT_FALSE(mxexport::ReadTrafficLine("1700000000  1 2", r));
}

constexpr std::int32_t kYear = 365 * 24 * 3600;

struct RunCase {
    const char* what;
    std::vector<std::int32_t> stamps;  // in log order
    std::vector<std::size_t> kept;     // the lines kept, counted from 0
};

const RunCase kRunCases[] = {
    {"no lines", {}, {}},
    {"one line", {100}, {0}},
    {"rising stamps: every line", {100, 160, 220, 280}, {0, 1, 2, 3}},
    {"one stamp twice: the later", {100, 100}, {1}},
    {"one stamp three times", {100, 100, 100, 160}, {2, 3}},
    {"a line a year ahead", {100, 160, 100 + kYear, 220, 280}, {0, 1, 3, 4}},
    {"the first line a year ahead", {100 + kYear, 100, 160, 220}, {1, 2, 3}},
    {"a line a year behind",
     {kYear + 100, kYear + 160, 100, kYear + 220, kYear + 280},
     {0, 1, 3, 4}},
    {"the last line a year ahead: still rising", {100, 160, 220, 220 + kYear}, {0, 1, 2, 3}},
    {"the clock set back for a while, a shorter run",
     {1000, 1060, 1120, 1180, 500, 560, 620, 1240, 1300},
     {0, 1, 2, 3, 7, 8}},
    {"the clock set back for longer: the later run is the longer",
     {1000, 1060, 1120, 500, 560, 620, 680, 1180},
     {3, 4, 5, 6, 7}},
    // Runs of equal length: the one of the later lines.
    {"a year ahead for three lines, then right for three",
     {100, 160, 220, kYear, kYear + 60, kYear + 120, 280, 340, 400},
     {0, 1, 2, 6, 7, 8}},
    {"two lines, then two set back", {1000, 1060, 100, 160}, {2, 3}},
    {"one line set back a little", {100, 160, 130, 220}, {0, 2, 3}},
    {"again the later of one stamp", {100, 160, 100, 160}, {2, 3}},
    {"an earlier stamp twice", {100, 160, 160, 100, 220}, {0, 2, 4}},
};

TEST(KeepRisingRun, KeepsTheLongestRunOfRisingStampsInBothLogs) {
    for (const RunCase& c : kRunCases) {
        // Each reading holds the number of its line, and its stamp.
        std::vector<TrafficReading> traffic;
        std::vector<TemperatureReading> temperature;
        for (std::size_t i = 0; i < c.stamps.size(); ++i) {
            const auto line = static_cast<std::int32_t>(i);
            traffic.push_back({c.stamps[i], line, c.stamps[i]});
            temperature.push_back({c.stamps[i], {line, c.stamps[i], -1}});
        }
        std::vector<std::size_t> kept_traffic, kept_temperature;
        mxexport::KeepRisingRun(traffic);
        mxexport::KeepRisingRun(temperature);
        for (const TrafficReading& r : traffic) {
            EXPECT_EQ(r.Stamp, r.TxBytes) << c.what;
            kept_traffic.push_back(static_cast<std::size_t>(r.RxBytes));
        }
        for (const TemperatureReading& r : temperature) {
            EXPECT_EQ(r.Stamp, r.Temps[1]) << c.what;
            kept_temperature.push_back(static_cast<std::size_t>(r.Temps[0]));
        }
        EXPECT_EQ(kept_traffic, c.kept) << c.what;
        EXPECT_EQ(kept_temperature, c.kept) << c.what;
    }
}

// The newest accepted line found from the end, against the last accepted
// line of a forward reading of the same bytes, at block sizes that put the
// block edges everywhere.
TEST(FindNewestLine, AgreesWithTheLastLineAForwardReadingAccepts) {
    // Cut to their first 255 characters: accepted with 0; with 0 again where
    // the whole line would give 1.
    const std::string long_good = "100 5 " + std::string(249, '0') + "xyz";
    const std::string long_value = "100 5 " + std::string(249, '0') + "1";
    const std::string long_bad = "100 5 7" + std::string(300, ' ');
    const std::string contents[] = {
        "",
        "\n",
        "100 1 2\n",
        "100 1 2",
        "100 1 2\n200 3 4\n",
        "100 1 2\n200 3 4\nbroken\n",
        "100 1 2\n200 3 4\n300 5",
        // A last line without its end is refused, however whole it looks.
        "100 1 2\n200 3 4",
        "100 1 2\r\n200 3 4\r\n",
        "100 1 2\r200 3 4\r",
        "100 1 2\r\n\r\n\n\r200 3 4\r\r\n",
        "200 3 4\n" + long_bad + "\n",
        "200 3 4\n" + long_good + "\n",
        "200 3 4\n" + long_good,
        "200 3 4\n" + long_value + "\n",
        long_value,
        long_good,
        "200 3 4\n" + std::string(1000, 'x') + "\n",
        "x\ny\nz\n",
        "-5 -1 -1\n",
    };
    TempDir dir;
    for (const std::string& content : contents) {
        const std::string path = dir / "log";
        {
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, content.data(), content.size()),
                      static_cast<ssize_t>(content.size()));
            ::close(fd);
        }
        std::optional<TrafficReading> forward;
        {
            common::File log = common::File::OpenRead(path);
            common::LineReader lines(log);
            TrafficReading r{};
            while (!lines.AtEnd()) {
                std::string_view line = lines.ReadLine();
                if (lines.Ended() && mxexport::ReadTrafficLine(line, r)) forward = r;
            }
        }
        for (std::size_t block : {1u, 2u, 3u, 7u, 255u, 256u, 4096u}) {
            common::File log = common::File::OpenRead(path);
            TrafficReading r{};
            bool found = logs::FindNewestLine(
                log, [&](std::string_view line) { return mxexport::ReadTrafficLine(line, r); },
                block);
            EXPECT_EQ(found, forward.has_value())
                << block << ": " << ::testing::PrintToString(content);
            if (found && forward) {
                EXPECT_EQ(r, *forward) << block << ": " << content;
            }
        }
    }
}

TEST(FindNewestLine, StopsAtTheNewestAcceptedLine) {
    // Only the end is read: a log whose older part cannot be checked (here
    // the accept sees only the lines from the end back to the first good one).
    TempDir dir;
    const std::string path = dir / "log";
    std::string content;
    for (int i = 0; i < 1000; ++i)
        content += std::to_string(1000 + i) + " 1 2\n";
    content += "torn\n";
    {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_EQ(::write(fd, content.data(), content.size()),
                  static_cast<ssize_t>(content.size()));
        ::close(fd);
    }
    common::File log = common::File::OpenRead(path);
    std::vector<std::string> seen;
    TrafficReading r{};
    ASSERT_TRUE(logs::FindNewestLine(log, [&](std::string_view line) {
        seen.emplace_back(line);
        return mxexport::ReadTrafficLine(line, r);
    }));
    EXPECT_EQ(seen, (std::vector<std::string>{"torn", "1999 1 2"}));
    EXPECT_EQ(r, (TrafficReading{1999, 1, 2}));
}

// In this form the counters carry _total in their HELP and TYPE lines too; in kFamilies just the
// sample lines have it.
const char* const kHeaders[] = {
    "# HELP moxbrel_ppp_receive_bytes_total Bytes received on ppp0, as the traffic log counts "
    "them.\n# TYPE moxbrel_ppp_receive_bytes_total counter\n",
    "# HELP moxbrel_ppp_transmit_bytes_total Bytes transmitted on ppp0, as the traffic log counts "
    "them.\n# TYPE moxbrel_ppp_transmit_bytes_total counter\n",
    "# HELP moxbrel_ppp_up 1 when the traffic sample found the link's counters, 0 when the link "
    "was down.\n# TYPE moxbrel_ppp_up gauge\n",
    "# HELP moxbrel_temperature_celsius Temperature of each sensor in whole degrees, as the "
    "temperature log holds it.\n# TYPE moxbrel_temperature_celsius gauge\n",
    "# HELP moxbrel_last_sample_timestamp_seconds Stamp of the newest sample of each log, seconds "
    "since the epoch.\n# TYPE moxbrel_last_sample_timestamp_seconds gauge\n",
};

struct TextfileCase {
    const char* what;
    Newest newest;
    std::string want;
};

TEST(TextfileExposition, NewestReadingsWithoutTimestamps) {
    const std::string rx = kHeaders[0], tx = kHeaders[1], up = kHeaders[2], temp = kHeaders[3],
                      last = kHeaders[4];
    // A family without a value loses its header as well. With the link down the byte counters
    // vanish, but moxbrel_ppp_up stays and says 0. A failed sensor drops its own line, and three
    // failed ones drop the family, yet the stamp of that log is still given.
    const TextfileCase cases[] = {
        {"both logs",
         {TrafficReading{1700000120, 2147483647, 0}, TemperatureReading{1700000100, {45, 32, 7}}},
         rx + "moxbrel_ppp_receive_bytes_total 2147483647\n" + tx +
             "moxbrel_ppp_transmit_bytes_total 0\n" + up + "moxbrel_ppp_up 1\n" + temp +
             "moxbrel_temperature_celsius{sensor=\"cpu\"} 45\n"
             "moxbrel_temperature_celsius{sensor=\"board\"} 32\n"
             "moxbrel_temperature_celsius{sensor=\"temp3\"} 7\n" +
             last +
             "moxbrel_last_sample_timestamp_seconds{log=\"traffic\"} 1700000120\n"
             "moxbrel_last_sample_timestamp_seconds{log=\"temperature\"} 1700000100\n"},
        {"link down, one sensor failed",
         {TrafficReading{1700000120, -1, -1}, TemperatureReading{1700000100, {45, -1, 40}}},
         up + "moxbrel_ppp_up 0\n" + temp +
             "moxbrel_temperature_celsius{sensor=\"cpu\"} 45\n"
             "moxbrel_temperature_celsius{sensor=\"temp3\"} 40\n" +
             last +
             "moxbrel_last_sample_timestamp_seconds{log=\"traffic\"} 1700000120\n"
             "moxbrel_last_sample_timestamp_seconds{log=\"temperature\"} 1700000100\n"},
        {"no traffic log, every sensor failed",
         {std::nullopt, TemperatureReading{1700000100, {-1, -1, -1}}},
         last + "moxbrel_last_sample_timestamp_seconds{log=\"temperature\"} 1700000100\n"},
        {"no temperature log",
         {TrafficReading{5, 1, 2}, std::nullopt},
         rx + "moxbrel_ppp_receive_bytes_total 1\n" + tx + "moxbrel_ppp_transmit_bytes_total 2\n" +
             up + "moxbrel_ppp_up 1\n" + last +
             "moxbrel_last_sample_timestamp_seconds{log=\"traffic\"} 5\n"},
        {"neither", {std::nullopt, std::nullopt}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mxexport::TextfileExposition(c.newest), c.want) << c.what;
}

// A since of nullopt sets no lower bound on the stamps.
std::string OpenMetrics(const History& h, std::optional<std::int64_t> since, std::size_t piece) {
    std::string all;
    int flushes = 0;
    // The sink empties the text once taken, so the same bytes cannot be gathered twice if the
    // writer goes on with that string.
    mxexport::WriteOpenMetrics(
        h, since,
        [&](std::string& text) {
            all += text;
            text.clear();
            ++flushes;
        },
        piece);
    // Holds for an empty history too, whose output still has its "# EOF" line.
    EXPECT_GE(flushes, 1);
    return all;
}

// There is no family for the newest stamps here, as each sample line ends in its own stamp.
const char* const kFamilies[] = {
    "# TYPE moxbrel_ppp_receive_bytes counter\n# UNIT moxbrel_ppp_receive_bytes bytes\n"
    "# HELP moxbrel_ppp_receive_bytes Bytes received on ppp0, as the traffic log counts them.\n",
    "# TYPE moxbrel_ppp_transmit_bytes counter\n# UNIT moxbrel_ppp_transmit_bytes bytes\n"
    "# HELP moxbrel_ppp_transmit_bytes Bytes transmitted on ppp0, as the traffic log counts "
    "them.\n",
    "# TYPE moxbrel_ppp_up gauge\n# HELP moxbrel_ppp_up 1 when the traffic sample found the "
    "link's counters, 0 when the link was down.\n",
    "# TYPE moxbrel_temperature_celsius gauge\n# UNIT moxbrel_temperature_celsius celsius\n"
    "# HELP moxbrel_temperature_celsius Temperature of each sensor in whole degrees, as the "
    "temperature log holds it.\n",
};

TEST(WriteOpenMetrics, EachFamilyTogetherEachSeriesInStampOrder) {
    const History h{{{100, 10, 20}, {160, -1, -1}, {220, 5, 6}},
                    {{100, {45, -1, 40}}, {160, {46, 33, -1}}}};
    // The down sample at 160 gives no byte lines, but a 0 for moxbrel_ppp_up. Temperatures go
    // sensor by sensor, so the stamps start over at 100 for temp3 after 160 for board.
    const std::string whole =
        std::string(kFamilies[0]) +
        "moxbrel_ppp_receive_bytes_total 10 100\nmoxbrel_ppp_receive_bytes_total 5 220\n" +
        kFamilies[1] +
        "moxbrel_ppp_transmit_bytes_total 20 100\nmoxbrel_ppp_transmit_bytes_total 6 220\n" +
        kFamilies[2] + "moxbrel_ppp_up 1 100\nmoxbrel_ppp_up 0 160\nmoxbrel_ppp_up 1 220\n" +
        kFamilies[3] +
        "moxbrel_temperature_celsius{sensor=\"cpu\"} 45 100\n"
        "moxbrel_temperature_celsius{sensor=\"cpu\"} 46 160\n"
        "moxbrel_temperature_celsius{sensor=\"board\"} 33 160\n"
        "moxbrel_temperature_celsius{sensor=\"temp3\"} 40 100\n"
        "# EOF\n";
    // Where the output is split must not change its bytes, from a limit of 1 up to one larger than
    // the whole text.
    for (std::size_t piece : {1u, 40u, 1u << 20})
        EXPECT_EQ(OpenMetrics(h, std::nullopt, piece), whole) << piece;

    // The bound is inclusive: samples at 160 stay. Since temp3 failed at 160 and its 40 is from
    // 100, it has no line left.
    const std::string since160 = std::string(kFamilies[0]) +
                                 "moxbrel_ppp_receive_bytes_total 5 220\n" + kFamilies[1] +
                                 "moxbrel_ppp_transmit_bytes_total 6 220\n" + kFamilies[2] +
                                 "moxbrel_ppp_up 0 160\nmoxbrel_ppp_up 1 220\n" + kFamilies[3] +
                                 "moxbrel_temperature_celsius{sensor=\"cpu\"} 46 160\n"
                                 "moxbrel_temperature_celsius{sensor=\"board\"} 33 160\n"
                                 "# EOF\n";
    EXPECT_EQ(OpenMetrics(h, 160, 1 << 20), since160);
    // One second past the last sample no values remain, but the family headers do, because the
    // logs themselves had samples.
    EXPECT_EQ(OpenMetrics(h, 221, 1 << 20),
              std::string(kFamilies[0]) + kFamilies[1] + kFamilies[2] + kFamilies[3] + "# EOF\n");
}

TEST(WriteOpenMetrics, AMissingLogLeavesItsFamiliesOut) {
    // Unlike a bound that filters out the samples, an empty log removes its headers as well.
    EXPECT_EQ(OpenMetrics({{}, {}}, std::nullopt, 1 << 20), "# EOF\n");
    EXPECT_EQ(OpenMetrics({{}, {{100, {1, 2, 3}}}}, std::nullopt, 1 << 20),
              std::string(kFamilies[3]) +
                  "moxbrel_temperature_celsius{sensor=\"cpu\"} 1 100\n"
                  "moxbrel_temperature_celsius{sensor=\"board\"} 2 100\n"
                  "moxbrel_temperature_celsius{sensor=\"temp3\"} 3 100\n# EOF\n");
}

}  // namespace
