#include "tempchart/samples.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/file.h"
#include "common/layout.h"
#include "common/linereader.h"
#include "common/logappend.h"
#include "common/logs/temperature.h"
#include "tests/support/sandbox.h"
#include "tests/support/tempdir.h"

namespace {

using namespace tempchart;
using logs::CheckTemperatureLine;
using logs::ParseTemperatureLine;

const std::string kLog = std::string(common::layout::kTemperatureLog);

struct LineCase {
    std::string line;
    bool valid;
    Report report;
};

const std::vector<LineCase>& LineCases() {
    static const std::vector<LineCase> cases = {
        {"1797940800 45 32 12", true, {1797940800, {45, 32, 12}}},
        {"1797940800 45 32  12", true, {1797940800, {45, 32, 12}}},
        {"1797940800 45 32 7", true, {1797940800, {45, 32, 7}}},
        {"1797940800 5 0 100", true, {1797940800, {5, 0, 100}}},
        {"0001797940800 045 00 7", true, {1797940800, {45, 0, 7}}},
        {"2147483647 2147483647 1 2", true, {2147483647, {32767, 1, 2}}},
        {"7 1 2 3", true, {7, {1, 2, 3}}},
        {"1797940800  45 32 12", false, {}},
        {"1797940800 45  32 12", false, {}},
        {"1797940800 45 32 12 ", false, {}},
        {" 1797940800 45 32 12", false, {}},
        {"1797940800 45 32 12 7", false, {}},
        {"1797940800 -1 32 12", false, {}},
        {"1797940800 45 32 -1", false, {}},
        {"1797940800 45\t32 12", false, {}},
        {"1797940800 45 32 1x", false, {}},
        {"1797940800 45.5 32 12", false, {}},
        // Every field to 2^63 - 1, with any leading zeros; past it refused.
        {"2147483648 45 32 12", true, {2147483648, {45, 32, 12}}},
        // The table holds a reading to 16 bits: past them it draws the same.
        {"1797940800 45 32 2147483648", true, {1797940800, {45, 32, 32767}}},
        {"1797940800 32767 32768 0", true, {1797940800, {32767, 32767, 0}}},
        {"17979408000 45 32 12", true, {17979408000, {45, 32, 12}}},
        {"9223372036854775807 9223372036854775807 0 009223372036854775807",
         true,
         {INT64_MAX, {32767, 0, 32767}}},
        {"9223372036854775808 45 32 12", false, {}},
        {"1797940800 45 32 9223372036854775808", false, {}},
        {"1797940800 18446744073709551616 32 12", false, {}},
        {"1797940800 45 99999999999999999999 12", false, {}},
        {"-0 45 32 12", false, {}},
        {"1797940800 45 32", false, {}},
        {"1797940800 45 32 ", false, {}},
        {"", false, {}},
        // Around the shape of the usual line, taken in place: one byte off
        // at each of its positions, and its near neighbours.
        {"0000000000 00 00 00", true, {0, {0, 0, 0}}},
        {"2147483647 99 99 99", true, {2147483647, {99, 99, 99}}},
        {"2147483648 45 32 12", true, {2147483648, {45, 32, 12}}},
        {"2208988800 45 32 12", true, {2208988800, {45, 32, 12}}},
        {"4294967296 45 32 12", true, {4294967296, {45, 32, 12}}},
        {"9999999999 45 32 12", true, {9999999999, {45, 32, 12}}},
        {"179794080x 45 32 12", false, {}},
        {"1797940:00 45 32 12", false, {}},
        {"1797940800x45 32 12", false, {}},
        {"1797940800 4/ 32 12", false, {}},
        {"1797940800 45032 12", false, {}},
        {"1797940800 45 3: 12", false, {}},
        {"1797940800 45 32\x80"
         "12",
         false,
         {}},
        {"1797940800 45 32 1\xB9", false, {}},
        {"1797940800 45 32 123", true, {1797940800, {45, 32, 123}}},
        {"1797940800 45 32 1", true, {1797940800, {45, 32, 1}}},
        {"1797940800 5 32 12", true, {1797940800, {5, 32, 12}}},
        {"179794080 45 32 12", true, {179794080, {45, 32, 12}}},
        {"1797940800 45 32 12\t", false, {}},
    };
    return cases;
}

TEST(CheckTemperatureLine, AcceptsExactlyFourUnsignedNumbers) {
    for (const auto& c : LineCases()) {
        Report r{};
        bool valid = CheckReport(c.line, r);
        logs::Number s, t1, t2, t3;
        EXPECT_EQ(CheckTemperatureLine(c.line, s, t1, t2, t3), valid) << '"' << c.line << '"';
        EXPECT_EQ(valid, c.valid) << '"' << c.line << '"';
        if (valid && c.valid) {
            EXPECT_EQ(r.Stamp, c.report.Stamp) << c.line;
            EXPECT_EQ(r.Temps, c.report.Temps) << c.line;
        }
    }
}

class LoadTest : public ::testing::Test {
  protected:
    void SetUp() override { sandbox::Reset(); }

    std::vector<Report> Load(const std::string& log) {
        sandbox::WriteFile(sandbox::Path(kLog), log);
        EXPECT_TRUE(LoadTemperatureLog());
        return {TemperatureSamples.begin(), TemperatureSamples.begin() + TemperatureSampleCount};
    }
};

// The loader takes the usual line where it lies; every line with its end
// must come out as the full check says, at the end of the log or followed by
// more. A last line without its end (a write cut short) is refused.
TEST_F(LoadTest, ReadsEveryLineAsTheCheckSays) {
    for (const auto& c : LineCases()) {
        for (const std::string& log : {c.line + "\n", c.line + "\r", c.line + "\r\n1 2 3 4\n"}) {
            std::vector<Report> got = Load(log);
            std::vector<Report> want;
            if (c.valid) want.push_back(c.report);
            if (log.ends_with("1 2 3 4\n")) want.push_back({1, {2, 3, 4}});
            EXPECT_EQ(got, want) << '"' << c.line << '"';
        }
        EXPECT_EQ(Load(c.line), std::vector<Report>{}) << '"' << c.line << "\" without its end";
    }
}

TEST_F(LoadTest, HandlesLineEndsLongLinesAndBadLines) {
    std::string cut_valid = "1 2 3 " + std::string(249, '0') + "9";  // 256th character cut
    std::string cut_bad = "4 5 6 " + std::string(248, '0') + "x9";   // x is the 255th
    std::vector<Report> got =
        Load("10 1 2 3\r\n\r\n11 1 2 3\r12 1 2 3\n" + cut_valid + "\n" + cut_bad + "\n13 1 2 3\n" +
             std::string(70000, '5') + "\n14 -1 2 3\n\n15 4 5 6\n16 4 5 6");
    std::vector<Report> want = {{10, {1, 2, 3}}, {11, {1, 2, 3}}, {12, {1, 2, 3}},
                                {1, {2, 3, 0}},  {13, {1, 2, 3}}, {15, {4, 5, 6}}};
    EXPECT_EQ(got, want);
}

// Line i of a small log, and the sample it gives.
std::string Lines(int from, int to) {
    std::string s;
    for (int i = from; i < to; ++i)
        s += std::to_string(1797897600 + 60 * i) + ' ' + std::to_string(40 + i) + " 30 35\n";
    return s;
}

std::vector<Report> Read(const std::string& log, std::int32_t capacity) {
    TempDir dir;
    sandbox::WriteFile(dir / "tempst.log", log);
    common::File f = common::File::OpenRead(dir / "tempst.log");
    ReadTemperatureSamples(f, capacity);
    return {TemperatureSamples.begin(), TemperatureSamples.begin() + TemperatureSampleCount};
}

struct RingCase {
    std::string what;
    std::int32_t capacity;
    std::string log;
    std::vector<int> kept;  // the lines of Lines() that stay, in order
};

// A rejected line must never change the kept samples, whatever the state of
// the table when it comes: room left, just full, wrapped, one slot.
TEST(ReadTemperatureSamples, ARejectedLineNeverChangesTheKeptSamples) {
    const std::string torn = "1700000000 123456";  // a full disk's last line
    const RingCase cases[] = {
        {"room left, torn two-field last line", 5, Lines(0, 3) + torn, {0, 1, 2}},
        {"just full, two-field last line", 3, Lines(0, 3) + torn + "\n", {0, 1, 2}},
        {"wrapped, torn three-field last line", 3, Lines(0, 4) + "1700000000 41 31 ", {1, 2, 3}},
        {"wrapped twice exactly, then a torn line", 2, Lines(0, 4) + torn, {2, 3}},
        {"wrapped, torn in the last field, which still parses",
         3,
         Lines(0, 4) + "1797897840 44 30 3",
         {1, 2, 3}},
        {"rejected lines between, full",
         2,
         Lines(0, 1) + "1700000000 41 31 32 33\n" + Lines(1, 2) + "1700000000 -1 30 35\n" +
             Lines(2, 3) + "1700000000 41 31\n" + torn,
         {1, 2}},
        {"a rejected first line", 2, torn + "\n" + Lines(0, 2), {0, 1}},
        {"one slot", 1, Lines(0, 3) + torn, {2}},
        {"no slot", 0, Lines(0, 3) + torn, {}},
        {"more room than the table", 2147483647, Lines(0, 2) + torn, {0, 1}},
    };
    for (const auto& c : cases) {
        std::vector<Report> want;
        for (int i : c.kept)
            want.push_back(MakeReport(1797897600 + 60 * i, {40 + i, 30, 35}));
        EXPECT_EQ(Read(c.log, c.capacity), want) << c.what;
    }
}

// A sample whose write a full disk cut short, at every byte of it, in every
// state of the table; then the next run's samples, after the sampler's mend,
// so that the usual line's quick path sees the torn line too. Nothing of the
// torn text is ever taken, neither before the mend nor after it.
TEST(ReadTemperatureSamples, ATornSampleIsNeverTakenAtAnyCut) {
    const std::string torn_samples[] = {"1797897780 45 32 40", "1797897780 5 32 7",
                                        "1797897780 45 32 100"};
    for (const std::string& sample : torn_samples) {
        for (std::size_t cut = 1; cut <= sample.size(); ++cut) {
            TempDir dir;
            const std::string log = dir / "tempst.log";
            sandbox::WriteFile(log, Lines(0, 3) + sample.substr(0, cut));
            for (std::int32_t capacity : {2, 3, 5}) {
                std::vector<Report> want;
                for (int i = std::max(0, 3 - capacity); i < 3; ++i)
                    want.push_back(MakeReport(1797897600 + 60 * i, {40 + i, 30, 35}));
                EXPECT_EQ(Read(sandbox::ReadFile(log), capacity), want)
                    << '"' << sample.substr(0, cut) << "\" unmended, capacity " << capacity;
            }
            for (int i = 4; i < 7; ++i)
                common::AppendLogLine(log, Lines(i, i + 1).substr(0, Lines(i, i + 1).size() - 1));
            for (std::int32_t capacity : {2, 6, 7}) {
                std::vector<Report> want;
                for (int i : {0, 1, 2, 4, 5, 6})
                    want.push_back(MakeReport(1797897600 + 60 * i, {40 + i, 30, 35}));
                want.erase(want.begin(), want.end() - std::min<std::ptrdiff_t>(capacity, 6));
                EXPECT_EQ(Read(sandbox::ReadFile(log), capacity), want)
                    << '"' << sample.substr(0, cut) << "\" mended, capacity " << capacity;
            }
        }
    }
}

// The usual line is taken in place by a quicker test than the full check:
// on lines near its shape both must agree, line by line, on the same bytes.
TEST(ParseTemperatureLine, AgreesWithTheFullCheckOnLinesNearTheUsualShape) {
    std::mt19937 random(20261222);
    const std::string usual = "1797940800 45 32 12";
    const std::string odd = "0123456789 \n\r-/:\x80\xB0\xB9\x10\x2A\t";
    std::string log;
    for (int i = 0; i < 60000; ++i) {
        std::string line = usual;
        for (auto edits = random() % 3; edits > 0; --edits) {
            std::size_t at = random() % (line.size() + 1);
            char c = odd[random() % odd.size()];
            switch (random() % 3) {
                case 0:
                    if (at < line.size()) line[at] = c;
                    break;
                case 1:
                    line.insert(at, 1, c);
                    break;
                default:
                    if (at < line.size()) line.erase(at, 1);
                    break;
            }
        }
        log += line + "\n";
    }
    TempDir dir;
    sandbox::WriteFile(dir / "tempst.log", log);
    common::File quick_file = common::File::OpenRead(dir / "tempst.log");
    common::File plain_file = common::File::OpenRead(dir / "tempst.log");
    common::LineReader quick(quick_file, 4096);
    common::LineReader plain(plain_file, 4096);
    int lines = 0, accepted = 0;
    while (!quick.AtEnd()) {
        logs::Number a[4] = {-7, -7, -7, -7}, b[4] = {-7, -7, -7, -7};
        bool got = ParseTemperatureLine(quick, a[0], a[1], a[2], a[3]);
        std::string line(plain.ReadLine());
        bool want = CheckTemperatureLine(line, b[0], b[1], b[2], b[3]);
        ASSERT_EQ(got, want) << '"' << line << '"';
        ASSERT_TRUE(std::equal(a, a + 4, b)) << '"' << line << '"';
        ++lines;
        accepted += want;
    }
    EXPECT_TRUE(plain.AtEnd());
    EXPECT_GT(lines, 60000);  // line ends among the edits split some lines
    EXPECT_GT(accepted, 20000);
}

TEST_F(LoadTest, AFullTableKeepsTheNewestSamplesInFileOrder) {
    std::string log;
    for (int i = 1; i <= kSampleCapacity + 5; ++i) {
        log += std::to_string(1797897600 + i * 60) + " 40 30 35\n";
        if (i % 1000 == 0) log += "1797897600 -1 30 35\n";
    }
    log += "1797897600 41 31 ";  // a torn last line spoils no kept sample
    std::vector<Report> got = Load(log);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(kSampleCapacity));
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i],
                  (Report{1797897600 + (static_cast<std::int32_t>(i) + 6) * 60, {40, 30, 35}}))
            << i;
    }
}

TEST_F(LoadTest, AMissingLogGivesTheMessageAndFalse) {
    ::testing::internal::CaptureStdout();
    bool loaded = LoadTemperatureLog();
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(loaded);
    EXPECT_EQ(out, "The file does not exist: \"" + sandbox::Path(kLog) + "\".\n");
}

void SetSamples(const std::vector<std::int32_t>& stamps) {
    TemperatureSampleCount = static_cast<std::int32_t>(stamps.size());
    for (std::size_t i = 0; i < stamps.size(); ++i)
        TemperatureSamples[i] = {stamps[i], {40, 30, 35}};
}

struct LookupCase {
    std::vector<std::int32_t> stamps;
    std::int64_t t;
    std::int32_t found;
};

TEST(FindTemperatureSample, TakesTheNearestWithinOneColumnTheLaterOnATie) {
    const LookupCase cases[] = {
        {{1000, 1120}, 1060, 1},             // 60 s before and 60 s after
        {{1000}, 940, 0},                    // the sample 60 s after the moment
        {{1000}, 1060, 0},                   // 60 s before
        {{1000}, 939, NoSampleNear},         // 61 s after: before the first
        {{1000}, 1061, PastLastSample},      // 61 s before: past the last
        {{1000, 2000}, 1061, NoSampleNear},  // in a gap, 61 s from the nearest
        {{1000, 2000}, 1500, NoSampleNear},
        {{1000, 2000}, 1940, 1},
        {{1000, 1030, 1100, 1200}, 1064, 1},  // 34 s and 36 s away
        {{1000, 1030, 1100, 1200}, 1065, 2},  // 35 s each: the later
        {{1000, 1030, 1100, 1200}, 2000, PastLastSample},
        {{}, 1000, NoSampleNear},
        {{2147483647}, 2147483647LL + 60, 0},
        {{2147483647}, 2147483647LL + 61, PastLastSample},
        {{0}, -60, 0},
    };
    TempColumnSeconds = 60;
    for (const auto& c : cases) {
        SetSamples(c.stamps);
        EXPECT_EQ(FindTemperatureSample(c.t), c.found) << c.t;
    }
}

TEST(TemperatureLevel, ClampsTo20To85DegreesAtThreeRowsADegree) {
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {19, 0}, {20, 0}, {21, 3}, {85, 195}, {99, 195}, {0, 0}, {2147483647, 195}};
    for (auto [temp, level] : cases)
        EXPECT_EQ(TemperatureLevel(temp), level) << temp;
}

TEST(DayStart, IsMidnightUtcOfTheDay) {
    EXPECT_EQ(DayStart(1797940800), 1797897600);
    EXPECT_EQ(DayStart(1797897600), 1797897600);
    EXPECT_EQ(DayStart(1797983999), 1797897600);
    EXPECT_EQ(DayStart(2147483647), 2147472000);
}

TEST(ComputeColumnLevels, GivesEachSeriesItsLevelOrMinusOne) {
    TempColumnSeconds = 60;
    TemperatureSampleCount = 2;
    TemperatureSamples[0] = {1797897600 + 10, {19, 21, 85}};   // 00:00:10
    TemperatureSamples[1] = {1797897600 + 190, {99, 20, 50}};  // 00:03:10
    // Columns 00:00 to 00:05 of each series.
    const std::pair<int, std::vector<std::int32_t>> cases[] = {
        {1, {0, 0, -1, 195, 195, -1}},
        {2, {3, 3, -1, 0, 0, -1}},
        {3, {195, 195, -1, 90, 90, -1}},
    };
    for (const auto& [k, want] : cases) {
        ColumnTable levels, lookups;
        ComputeColumnLevels(k, 1797940800, levels, lookups);
        EXPECT_EQ(std::vector<std::int32_t>(levels.begin(), levels.begin() + 6), want) << k;
        EXPECT_EQ(std::vector<std::int32_t>(lookups.begin(), lookups.begin() + 6),
                  std::vector<std::int32_t>({0, 0, NoSampleNear, 1, 1, PastLastSample}))
            << k;
        EXPECT_EQ(levels[1439], -1) << k;
    }
}

TEST(ComputeColumnLevels, ReachesPastTheTopOfTheStampRange) {
    TempColumnSeconds = 60;
    SetSamples({2147483647});
    ColumnTable levels, lookups;
    ComputeColumnLevels(1, 2147483647, levels, lookups);
    // Column 194 is 2147483640, column 195 lies beyond the 32-bit range.
    EXPECT_EQ(lookups[193], NoSampleNear);
    EXPECT_EQ(lookups[194], 0);
    EXPECT_EQ(lookups[195], 0);
    EXPECT_EQ(lookups[196], PastLastSample);
    EXPECT_EQ(lookups[1439], PastLastSample);
}

}  // namespace

namespace {

// The accepted lines of `log` by the line reader and the full check alone; a
// last line without its end is refused.
std::vector<Report> PlainReading(const std::string& log) {
    TempDir dir;
    sandbox::WriteFile(dir / "tempst.log", log);
    common::File f = common::File::OpenRead(dir / "tempst.log");
    common::LineReader reader(f);
    std::vector<Report> all;
    while (!reader.AtEnd()) {
        Report r;
        const std::string_view line = reader.ReadLine();
        if (reader.Ended() && CheckReport(line, r)) all.push_back(r);
    }
    return all;
}

}  // namespace

// Lines across the borders of small blocks in every way: CR LF split between
// two blocks, a long line whose first 255 characters are a good line (one
// longer than a block too), a stretch of refused lines longer than a block,
// stamps out of order, a last line without its end.
TEST(ReadTemperatureSamples, ReadsFromTheEndWhatAForwardReadingKeeps) {
    std::string refused;
    for (int i = 0; i < 30; ++i)
        refused += std::string(30, 'x') + (i % 3 ? "\n" : "\r\n");
    const std::string cut_to_valid = "1797897000 41 31 " + std::string(600, '0') + "7";
    const std::string logs[] = {
        "1797897600 40 30 35\r\n1797897660 41 30 35\r\n1797897720 42 30 35\r\n",
        "1797897600 40 30 35\r1797897660 41 30 35\r\r\n1797897720 42 30  35\n\r7 1 2 3",
        Lines(0, 3) + cut_to_valid + "\r\n" + Lines(3, 5) + std::string(300, '9') + "\n" +
            Lines(5, 6),
        Lines(0, 2) + refused + Lines(2, 4) + refused,
        Lines(5, 8) + Lines(0, 3) + "1 2 3 4\n" + Lines(3, 4),
        Lines(0, 8) + "1797990000 50 40 30",
    };
    TempDir dir;
    for (const std::string& log : logs) {
        const std::vector<Report> all = PlainReading(log);
        sandbox::WriteFile(dir / "tempst.log", log);
        for (std::int32_t capacity = 1; capacity <= 16; ++capacity) {
            const std::vector<Report> want(
                all.end() - std::min<std::ptrdiff_t>(capacity, std::ssize(all)), all.end());
            for (std::size_t block : {1u, 2u, 3u, 7u, 19u, 20u, 21u, 24u, 64u, 255u, 16384u}) {
                common::File f = common::File::OpenRead(dir / "tempst.log");
                ReadTemperatureSamples(f, capacity, block);
                ASSERT_EQ(std::vector<Report>(TemperatureSamples.begin(),
                                              TemperatureSamples.begin() + TemperatureSampleCount),
                          want)
                    << "capacity " << capacity << ", block " << block << ", log \""
                    << log.substr(0, 30) << '"';
            }
        }
    }
}

// A pipe cannot be read from its end: it is read forward, whole.
TEST(ReadTemperatureSamples, ReadsAPipeForward) {
    const std::string log = Lines(0, 50) + "x\n" + Lines(50, 60);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], log.data(), log.size()), static_cast<ssize_t>(log.size()));
    ::close(ends[1]);
    common::File pipe(ends[0], "pipe");
    ReadTemperatureSamples(pipe, 20);
    const std::vector<Report> all = PlainReading(log);
    EXPECT_EQ(std::vector<Report>(TemperatureSamples.begin(),
                                  TemperatureSamples.begin() + TemperatureSampleCount),
              std::vector<Report>(all.end() - 20, all.end()));
}
