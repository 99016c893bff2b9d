#include "netchart/traffic.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/linereader.h"
#include "common/logappend.h"
#include "common/logs/trafficplain.h"
#include "tests/netchart/chart_state.h"
#include "tests/support/sandbox.h"
#include "tests/support/tempdir.h"

namespace {

using netchart::LinkDownSample;
using netchart::NoSampleNear;
using netchart::TrafficSample;

struct LineCase {
    std::string line;
    bool accepted;
    TrafficSample sample;
};

const LineCase kLines[] = {
    {"100 52 40", true, {100, 52, 40}},
    {"100 -1 -1", true, {100, -1, -1}},
    {"-5 -7 -9", true, {-5, -7, -9}},
    {"100 52  40", true, {100, 52, 40}},
    {"100 52      40", true, {100, 52, 40}},
    {"2147483647 2147483647 2147483647", true, {2147483647, 2147483647, 2147483647}},
    {"-2147483648 0 0", true, {-2147483648, 0, 0}},
    // Past 32 bits, up to the 64-bit edges, any leading zeros, -0.
    {"2147483648 52 40", true, {2147483648, 52, 40}},
    {"100 52 2147483648", true, {100, 52, 2147483648}},
    {"-2147483649 52 40", true, {-2147483649, 52, 40}},
    {"4294967296 4294967296 4294967295", true, {4294967296, 4294967296, 4294967295}},
    {"2208988800 9999999999 10000000000", true, {2208988800, 9999999999, 10000000000}},
    {"9223372036854775807 9223372036854775807 9223372036854775807",
     true,
     {INT64_MAX, INT64_MAX, INT64_MAX}},
    {"-9223372036854775808 -9223372036854775808 -9223372036854775808",
     true,
     {INT64_MIN, INT64_MIN, INT64_MIN}},
    {"0009223372036854775807 -0009223372036854775808 -0", true, {INT64_MAX, INT64_MIN, 0}},
    {"-0 -0 -0", true, {0, 0, 0}},
    {"100 52 00000000000000000000009223372036854775807", true, {100, 52, INT64_MAX}},
    {"007 0008 09", true, {7, 8, 9}},
    {"1 2 00000000000000000000000000000000000003", true, {1, 2, 3}},
    {" 100 52 40", false, {}},
    {"100  52 40", false, {}},
    {"100 52 40 ", false, {}},
    {"100\t52\t40", false, {}},
    {"100 52\t40", false, {}},
    {"100 52", false, {}},
    {"100", false, {}},
    {"100 52 40 7", false, {}},
    {"+100 52 40", false, {}},
    {"100 +52 40", false, {}},
    // Past 64 bits: 2^63, 2^63 + 1 below zero, 2^64, twenty digits.
    {"9223372036854775808 52 40", false, {}},
    {"100 52 9223372036854775808", false, {}},
    {"100 -9223372036854775809 40", false, {}},
    {"-9223372036854775809 52 40", false, {}},
    {"18446744073709551616 52 40", false, {}},
    {"100 18446744073709551616 40", false, {}},
    {"100 52 -18446744073709551616", false, {}},
    {"100 99999999999999999999 40", false, {}},
    {"00000000000000000000018446744073709551615 52 40", false, {}},
    {"5-2 52 40", false, {}},
    {"100 52 4-0", false, {}},
    {"100 52 -", false, {}},
    {"- 52 40", false, {}},
    {"--1 52 40", false, {}},
    {"100 52 40x", false, {}},
    {"100.0 52 40", false, {}},
    {"", false, {}},
    {"   ", false, {}},
    {"100 52 40100 52 40", false, {}},
    {"1797940800 5 61797940860 7 8", false, {}},  // two runs joined by a torn end
};

TEST(ParseTrafficLine, AcceptsThreeIntegersAndNothingElse) {
    for (const LineCase& c : kLines) {
        TrafficSample s{};
        EXPECT_EQ(netchart::ParseTrafficLine(c.line, s), c.accepted) << '"' << c.line << '"';
        if (c.accepted) {
            EXPECT_TRUE(s == c.sample) << '"' << c.line << '"';
        }
    }
}

// A line as the sampler writes it: the quick parser must take it.
bool PlainForm(std::string line) {
    // A failed reading of a counter is written as -1.
    for (std::size_t at; (at = line.find(" -1 ")) != std::string::npos;)
        line.replace(at, 4, " 1 ");
    if (line.ends_with(" -1")) line.replace(line.size() - 3, 3, " 1");
    int field = 0;
    std::size_t digits = 0;
    for (char ch : line) {
        if (ch >= '0' && ch <= '9') {
            ++digits;
        } else if (ch == ' ' && digits > 0 && digits <= 10 && field < 2) {
            ++field;
            digits = 0;
        } else {
            return false;
        }
    }
    return field == 2 && digits > 0 && digits <= 10;
}

std::string RandomNumber(std::mt19937& random, int max_digits) {
    static const char kDigits[] = "0123456789";
    std::string n;
    int len = 1 + static_cast<int>(random() % static_cast<unsigned>(max_digits));
    for (int i = 0; i < len; ++i)
        n += kDigits[random() % 10];
    return n;
}

// One byte swapped for another that may or may not belong, or a space or
// minus put in, or neither.
void Mutate(std::mt19937& random, std::string& line) {
    switch (random() % 4) {
        case 0: {
            static const char kOdd[] = "0123456789 -\t+x:/\x7F\x80\xB0\xFA\xFF";
            line[random() % line.size()] = kOdd[random() % (sizeof kOdd - 1)];
            break;
        }
        case 1:
            line.insert(random() % (line.size() + 1), 1, random() % 2 ? ' ' : '-');
            break;
        default:
            break;
    }
}

std::string RandomLine(std::mt19937& random) {
    std::string line =
        RandomNumber(random, 11) + ' ' + RandomNumber(random, 11) + ' ' + RandomNumber(random, 11);
    Mutate(random, line);
    return line;
}

// As a sampler writes them, but for the odd byte: a ten-digit stamp, and
// counters up to ten digits, some past 2^31.
std::string SamplerLine(std::mt19937& random) {
    auto counter = [&] { return random() % 8 == 0 ? "-1" : RandomNumber(random, 10); };
    std::string line = std::to_string(1'000'000'000 + random() % 1'200'000'000) + ' ' + counter() +
                       ' ' + counter();
    Mutate(random, line);
    return line;
}

// Near the edges of 32 bits, signed and unsigned, and of 64 bits; stamps of
// ten digits all the way up, counters of any length to twenty digits.
std::string WideLine(std::mt19937& random) {
    static const char* const kEdges[] = {"2147483647", "2147483648", "4294967295", "4294967296",
                                         "9999999999", "9223372036854775807",
                                         "9223372036854775808", "18446744073709551616"};
    auto edge = [&] { return std::string(kEdges[random() % std::size(kEdges)]); };
    auto near = [&](std::uint64_t at) { return std::to_string(at - 500 + random() % 1000); };
    std::string stamp;
    switch (random() % 5) {
        case 0: stamp = near(std::uint64_t{1} << 31); break;
        case 1: stamp = near(std::uint64_t{1} << 32); break;
        case 2: stamp = near(9'999'999'000); break;
        case 3: stamp = edge(); break;
        default: stamp = std::to_string(2'208'988'800 + random() % 100'000'000); break;
    }
    auto counter = [&] {
        switch (random() % 4) {
            case 0: return edge();
            case 1: return RandomNumber(random, 20);
            default: return RandomNumber(random, 10);
        }
    };
    std::string line = stamp + ' ' + counter() + ' ' + counter();
    Mutate(random, line);
    return line;
}

// Runs of lines with the same field lengths test the guessed masks, lines of
// other lengths the walk; every verdict must be that of ParseTrafficLine. The
// bytes after a line are those of the next, or of `tail`. A run into the
// compact table stops at a stamp beyond 32 bits unsigned.
int CheckAgainstTheFullLineCheck(std::mt19937& random, std::string (*make_line)(std::mt19937&),
                                 std::string previous, const std::string& tail) {
    logs::PlainLineParser parser;
    int plain_taken = 0;
    for (int i = 0; i < 200000; ++i) {
        std::string line = random() % 3 ? previous : make_line(random);
        if (random() % 2) {
            // Same lengths, other digits.
            for (char& ch : line)
                if (ch >= '0' && ch <= '9' && random() % 3 == 0)
                    ch = static_cast<char>('0' + random() % 10);
        }
        previous = line;
        std::string buffer = line + (random() % 8 ? "\n" : "\r\n") + tail;
        buffer.resize(std::max(buffer.size(), line.size() + 2 + logs::kPlainWindow), '7');

        // A run takes a line only in the form guessed already (before Parse
        // guesses again), and then exactly as Parse does.
        const char* const line_end = buffer.data() + line.size() + 1;
        std::uint32_t compact_stamp = 0;
        const std::size_t compact_run = parser.ParseRun(buffer.data(), line_end, &compact_stamp, 1);
        logs::Number run_stamp = 0;
        const std::size_t run = parser.ParseRun(buffer.data(), line_end, &run_stamp, 1);
        logs::Number quick = 0;
        TrafficSample full{};
        std::size_t taken = parser.Parse(buffer.data(), quick);
        bool accepted = netchart::ParseTrafficLine(line, full);
        bool plain = PlainForm(line) && buffer[line.size()] == '\n' && accepted;
        if (compact_run > 0) {
            EXPECT_EQ(run, 1u) << '"' << line << '"';
            EXPECT_EQ(logs::Number{compact_stamp}, full.Stamp) << '"' << line << '"';
            if (run != 1 || compact_stamp != full.Stamp) return plain_taken;
        } else if (run > 0) {
            // The compact run leaves the last thousand below 2^32 to Parse too.
            EXPECT_GT(full.Stamp, logs::Number{UINT32_MAX} - 1000) << '"' << line << '"';
        }
        if (run > 0) {
            EXPECT_EQ(run * parser.Size(), taken) << '"' << line << '"';
            EXPECT_EQ(run_stamp, full.Stamp) << '"' << line << '"';
            if (run * parser.Size() != taken || run_stamp != full.Stamp) return plain_taken;
        }
        EXPECT_EQ(taken, plain ? line.size() + 1 : 0) << '"' << line << '"';
        if (taken != (plain ? line.size() + 1 : 0)) return plain_taken;
        if (taken > 0) {
            EXPECT_EQ(quick, full.Stamp) << '"' << line << '"';
            if (quick != full.Stamp) return plain_taken;
            ++plain_taken;
        }
    }
    return plain_taken;
}

// A run into the compact table that meets a stamp whose first digits may
// pass 2^32 - 1 leaves it to Parse; the next run of the old first digits
// must not take that stamp's value for theirs.
TEST(PlainLineParser, ARunAfterAStampNear2To32KeepsTheValueOfItsOwnDigits) {
    auto buffer = [](std::string line) {
        line += '\n';
        line.resize(line.size() + logs::kPlainWindow, '7');
        return line;
    };
    const std::string usual = buffer("4195601310 4 7157848");
    const std::string high = buffer("4294967210 4 7157848");
    const char* usual_end = usual.data() + usual.find('\n') + 1;
    logs::PlainLineParser parser;
    logs::Number stamp = 0;
    ASSERT_GT(parser.Parse(usual.data(), stamp), 0u);  // guesses the form
    std::uint32_t run_stamp = 0;
    ASSERT_EQ(parser.ParseRun(usual.data(), usual_end, &run_stamp, 1), 1u);
    EXPECT_EQ(run_stamp, 4195601310u);
    EXPECT_EQ(parser.ParseRun(high.data(), high.data() + high.find('\n') + 1, &run_stamp, 1), 0u);
    logs::Number wide_stamp = 0;
    EXPECT_EQ(parser.ParseRun(high.data(), high.data() + high.find('\n') + 1, &wide_stamp, 1), 1u);
    EXPECT_EQ(wide_stamp, 4294967210);
    run_stamp = 0;
    if (parser.ParseRun(usual.data(), usual_end, &run_stamp, 1) == 1) {
        EXPECT_EQ(run_stamp, 4195601310u);
    }
    EXPECT_GT(parser.Parse(usual.data(), stamp), 0u);
    EXPECT_EQ(stamp, 4195601310);
    EXPECT_GT(parser.Parse(high.data(), stamp), 0u);
    EXPECT_EQ(stamp, 4294967210);
}

TEST(PlainLineParser, AgreesWithTheFullLineCheck) {
    std::mt19937 random(20261222);
    EXPECT_GT(CheckAgainstTheFullLineCheck(random, RandomLine, "1797940800 123456789 12345678", ""),
              50000);
}

TEST(PlainLineParser, AgreesWithTheFullLineCheckOnSamplerLines) {
    std::mt19937 random(20261223);
    std::string previous = "1797940800 123456789 12345678";
    EXPECT_GT(CheckAgainstTheFullLineCheck(random, SamplerLine, previous, ""), 50000);
    // A line's end followed by bytes that are no text.
    EXPECT_GT(CheckAgainstTheFullLineCheck(random, SamplerLine, previous, "\xFF\x80\xB9 \x8A"),
              50000);
}

TEST(PlainLineParser, AgreesWithTheFullLineCheckAtThe32And64BitEdges) {
    std::mt19937 random(20400101);
    EXPECT_GT(CheckAgainstTheFullLineCheck(random, WideLine, "2208988800 123456789 12345678", ""),
              20000);
}

std::vector<TrafficSample> Load(const std::string& content, std::int32_t capacity) {
    TempDir dir;
    sandbox::WriteFile(dir / "netst.log", content);
    common::File f = common::File::OpenRead(dir / "netst.log");
    netchart::ReadTrafficSamples(f, capacity);
    std::vector<TrafficSample> samples;
    for (std::int32_t i = 0; i < netchart::TrafficSampleCount; ++i) {
        samples.push_back(netchart::TrafficSampleAt(i));
        EXPECT_EQ(netchart::TrafficStampAt(i), samples.back().Stamp) << i;
    }
    return samples;
}

std::string Lines(int from, int to) {
    std::string s;
    for (int i = from; i < to; ++i)
        s += std::to_string(1000 + 60 * i) + ' ' + std::to_string(i) + ' ' + std::to_string(2 * i) +
             '\n';
    return s;
}

std::vector<TrafficSample> Samples(int from, int to) {
    std::vector<TrafficSample> v;
    for (int i = from; i < to; ++i)
        v.push_back({1000 + 60 * i, i, 2 * i});
    return v;
}

TEST(ReadTrafficSamples, KeepsAcceptedLinesInFileOrder) {
    std::string log = Lines(0, 5) + "bad line\n" + "1300 5 10\r\n" + "1360 6  12\r" +
                      "1420 7 14 \n" + "1420 7 14\n" + std::string(300, '1') + "\n" +
                      "1480 8 16\n" + Lines(9, 20) + "2140 20 40";  // no final line feed
    std::vector<TrafficSample> expected = Samples(0, 20);
    EXPECT_EQ(Load(log, netchart::kTrafficCapacity), expected);
}

TEST(ReadTrafficSamples, CutsALineAt255CharactersBeforeJudgingIt) {
    // Uncut, the third number would end in 7.
    std::string long_line = "100 1 " + std::string(249, '0') + "7\n";
    std::vector<TrafficSample> expected = Samples(0, 3);
    expected.push_back({100, 1, 0});
    EXPECT_EQ(Load(Lines(0, 3) + long_line, netchart::kTrafficCapacity), expected);
}

TEST(ReadTrafficSamples, AFullTableKeepsTheNewestSamples) {
    std::string log = Lines(0, 4) + "x\n" + Lines(4, 11);
    EXPECT_EQ(Load(log, 4), Samples(7, 11));
    EXPECT_EQ(Load(log, 11), Samples(0, 11));
    EXPECT_EQ(Load(log, 3), Samples(8, 11));
}

// A refused line after the last accepted one, in every state of the table:
// not yet full, just full, wrapped part of the way and back at its start.
TEST(ReadTrafficSamples, ARefusedLastLineLeavesTheKeptSamplesAlone) {
    const std::string refused[] = {
        "1797940800 123456",          // torn by a full disk: no line end
        "1797940800 123456 1",        // torn in its last field, which still parses
        "1797940800 123456\n",        // two fields
        "1797940800 123456 -\n",      // a third field without digits
        "1797940800 5 9223372036854775808\n",  // a counter past 64 bits, on the walk
        "1797940800 5 6 7\n",
    };
    for (const std::string& tail : refused) {
        for (std::int32_t capacity : {3, 4, 6, 7, 12}) {
            std::vector<TrafficSample> expected = Samples(std::max(0, 6 - capacity), 6);
            EXPECT_EQ(Load(Lines(0, 6) + tail, capacity), expected)
                << "capacity " << capacity << ", \"" << tail << '"';
        }
    }
}

// A sample whose write a full disk cut short, at every byte of it, in every
// state of the table; then the next run's sample, after the sampler's mend,
// and more samples, so that the quick parser sees the torn line too. Nothing
// of the torn text is ever taken, neither before the mend nor after it.
TEST(ReadTrafficSamples, ATornSampleIsNeverTakenAtAnyCut) {
    const std::string torn_samples[] = {"1797940800 1636488 12345", "1797940800 -1 -1",
                                        "1797940800 2147483647 1"};
    const TrafficSample later[] = {{1797940860, 1700000, 13000}, {1797940920, 1800000, 14000}};
    for (const std::string& sample : torn_samples) {
        for (std::size_t cut = 1; cut <= sample.size(); ++cut) {
            TempDir dir;
            const std::string log = dir / "netst.log";
            sandbox::WriteFile(log, Lines(0, 6) + sample.substr(0, cut));
            for (std::int32_t capacity : {3, 6, 7, 12}) {
                EXPECT_EQ(Load(sandbox::ReadFile(log), capacity),
                          Samples(std::max(0, 6 - capacity), 6))
                    << '"' << sample.substr(0, cut) << "\" unmended, capacity " << capacity;
            }
            for (const TrafficSample& s : later)
                common::AppendLogLine(log, std::to_string(s.Stamp) + ' ' +
                                               std::to_string(s.RxBytes) + ' ' +
                                               std::to_string(s.TxBytes));
            for (std::int32_t capacity : {3, 8, 9, 12}) {
                std::vector<TrafficSample> expected = Samples(0, 6);
                expected.insert(expected.end(), std::begin(later), std::end(later));
                expected.erase(expected.begin(),
                               expected.end() - std::min<std::ptrdiff_t>(capacity, 8));
                EXPECT_EQ(Load(sandbox::ReadFile(log), capacity), expected)
                    << '"' << sample.substr(0, cut) << "\" mended, capacity " << capacity;
            }
        }
    }
}

// The accepted lines of `content` by the plain line check alone; a last line
// without its end is refused.
std::vector<TrafficSample> PlainReading(const std::string& content) {
    TempDir dir;
    sandbox::WriteFile(dir / "netst.log", content);
    common::File f = common::File::OpenRead(dir / "netst.log");
    common::LineReader reader(f);
    std::vector<TrafficSample> samples;
    TrafficSample s;
    while (!reader.AtEnd()) {
        std::string_view line = reader.ReadLine();
        if (reader.Ended() && netchart::ParseTrafficLine(line, s)) samples.push_back(s);
    }
    return samples;
}

// Many blocks of lines in the sampler's form, among failed readings, odd
// line ends, refused lines and numbers of other lengths.
std::string MixedLog(std::mt19937& random, int lines) {
    std::string log;
    std::int64_t stamp = 1797900000;
    for (int i = 0; i < lines; ++i) {
        // Now and then the machine was off for a day or more.
        stamp += random() % 40 == 0 ? 60000 + random() % 200000 : random() % 90;
        std::string line = std::to_string(stamp) + ' ' + std::to_string(random() % 3000000000u) +
                           ' ' + std::to_string(random() % 2000000);
        switch (random() % 12) {
            case 0:
                line = std::to_string(stamp) + " -1 -1";
                break;
            case 1:
                line += " 4";
                break;
            case 2:  // a clock set back, now and then
                if (random() % 6 == 0)
                    line = std::to_string(stamp % 100000) + (i % 2 ? " 5  6" : " 5 6");
                break;
            case 3:
                line.insert(random() % line.size(), 1, 'x');
                break;
            default:
                break;
        }
        log += line + (random() % 10 == 0 ? "\r\n" : random() % 20 == 0 ? "\r" : "\n");
    }
    return log;
}

TEST(ReadTrafficSamples, KeepsWhatAPlainReadingKeepsInAnyTableState) {
    std::mt19937 random(20261224);
    const std::string log = MixedLog(random, 3000) + "1797999999 77 88";
    const std::vector<TrafficSample> all = PlainReading(log);
    ASSERT_GT(all.size(), 2000u);
    for (std::int32_t capacity : {1, 63, 64, 65, 200, 1000, 2999, 5000}) {
        std::vector<TrafficSample> expected(
            all.end() - std::min<std::ptrdiff_t>(capacity, std::ssize(all)), all.end());
        std::vector<TrafficSample> kept = Load(log, capacity);
        EXPECT_EQ(kept, expected) << "capacity " << capacity;
        // Looked up out of order too, as the halving search does.
        for (int k = 0; k < 300 && !kept.empty(); ++k) {
            auto i = static_cast<std::int32_t>(random() % kept.size());
            ASSERT_EQ(netchart::TrafficSampleAt(i), expected[static_cast<std::size_t>(i)])
                << "capacity " << capacity << ", sample " << i;
        }
    }
}

TEST(ReadTrafficSamples, ReadsALogThatCannotBeReadAgain) {
    std::mt19937 random(20261225);
    const std::string log = MixedLog(random, 500);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_LT(log.size(), 60000u);  // fits in the pipe before anyone reads
    ASSERT_EQ(::write(ends[1], log.data(), log.size()), static_cast<ssize_t>(log.size()));
    ::close(ends[1]);
    common::File pipe(ends[0], "pipe");
    netchart::ReadTrafficSamples(pipe, 100);
    const std::vector<TrafficSample> all = PlainReading(log);
    ASSERT_EQ(netchart::TrafficSampleCount, 100);
    for (std::int32_t i = 0; i < 100; ++i)
        EXPECT_EQ(netchart::TrafficSampleAt(i),
                  all[all.size() - 100 + static_cast<std::size_t>(i)]);
}

// A last line without its end may be a write cut short, or a sampler's line
// not yet whole: refused, also once the log has grown it into another line
// while the chart runs.
TEST(ReadTrafficSamples, ALastLineWithoutAnEndIsRefused) {
    for (const std::string& log : {Lines(0, 100) + "7000 5 6", Lines(0, 100) + "7000 5 6\r"}) {
        TempDir dir;
        sandbox::WriteFile(dir / "netst.log", log);
        common::File f = common::File::OpenRead(dir / "netst.log");
        netchart::ReadTrafficSamples(f);
        std::ofstream(dir / "netst.log", std::ios::app) << "7\n7060 8 9\n";
        const bool ended = log.ends_with('\r');
        ASSERT_EQ(netchart::TrafficSampleCount, ended ? 101 : 100);
        if (ended) {
            EXPECT_EQ(netchart::TrafficSampleAt(100), (TrafficSample{7000, 5, 6}));
        }
        EXPECT_EQ(netchart::TrafficSampleAt(99), (TrafficSample{1000 + 60 * 99, 99, 198}));
        EXPECT_EQ(netchart::TrafficSampleAt(0), (TrafficSample{1000, 0, 0}));
    }
}

TEST(ReadTrafficSamples, ALogThatLostItsLinesEndsTheRun) {
    TempDir dir;
    sandbox::WriteFile(dir / "netst.log", Lines(0, 500));
    common::File f = common::File::OpenRead(dir / "netst.log");
    netchart::ReadTrafficSamples(f);
    sandbox::WriteFile(dir / "netst.log", Lines(0, 10));
    EXPECT_EXIT(netchart::TrafficSampleAt(400), ::testing::ExitedWithCode(EIO), "");
}

TEST(ReadTrafficSamples, ALogWithoutAnAcceptedLineLeavesTheTableEmpty) {
    EXPECT_TRUE(Load("", netchart::kTrafficCapacity).empty());
    EXPECT_TRUE(Load("garbage\n 1 2 3\n", netchart::kTrafficCapacity).empty());
}

struct ModeCase {
    std::vector<std::string> args;
    std::int16_t mode;
    std::int32_t minutes;
};

TEST(SettleChartMode, ReadsOneExactParameter) {
    const ModeCase cases[] = {
        {{}, 1, 1},         {{"1"}, 1, 1},           {{"2"}, 2, 15},
        {{"2", "1"}, 1, 1}, {{"x", "y", "z"}, 1, 1}, {{"3"}, -1, 0},
        {{"01"}, -1, 0},    {{"+1"}, -1, 0},         {{""}, -1, 0},
        {{"1 "}, -1, 0},    {{"2\n"}, -1, 0},
    };
    for (const ModeCase& c : cases) {
        std::vector<const char*> argv{"netchart"};
        for (const std::string& a : c.args)
            argv.push_back(a.c_str());
        netchart::ChartMode = -1;
        netchart::TrafficColumnMinutes = 0;
        netchart::TrafficColumnSeconds = 0;
        netchart::SettleChartMode(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(netchart::ChartMode, c.mode) << c.args.size() << " parameters";
        EXPECT_EQ(netchart::TrafficColumnMinutes, c.minutes) << c.args.size() << " parameters";
        EXPECT_EQ(netchart::TrafficColumnSeconds, c.minutes * 60) << c.args.size() << " parameters";
    }
}

struct LookupCase {
    std::vector<TrafficSample> samples;
    std::int32_t moment;
    std::int32_t found;
};

TEST(FindTrafficSample, FindsTheNearestSampleWithinOneColumnWidth) {
    const std::vector<TrafficSample> two = {{1000, 5, 5}, {1100, 6, 6}};
    const std::vector<TrafficSample> apart = {{1000, 5, 5}, {1200, 6, 6}};
    const std::vector<TrafficSample> down_first = {{1000, -1, -1}, {1060, 6, 6}};
    const std::vector<TrafficSample> down_last = {{1000, 5, 5}, {1060, -1, 7}};
    const LookupCase cases[] = {
        {two, 1050, 1},  // a tie goes to the later sample
        {two, 1020, 0},
        {two, 1080, 1},
        {two, 940, 0},
        {two, 939, NoSampleNear},
        {two, 1160, 1},
        {two, 1161, NoSampleNear},
        {apart, 1100, NoSampleNear},
        {apart, 1060, 0},
        {apart, 1061, NoSampleNear},
        {apart, 1140, 1},
        {down_first, 1000, LinkDownSample},
        {down_first, 950, LinkDownSample},
        {down_first, 1029, LinkDownSample},
        {down_first, 1030, 1},
        {down_last, 1100, LinkDownSample},  // only the receive counter marks it
        {down_last, 1030, LinkDownSample},
        {down_last, 1029, 0},
        {{{500, 1, 1}}, 500, 0},
        {{{500, 1, 1}}, 560, 0},
        {{{500, 1, 1}}, 440, 0},
        {{{500, 1, 1}}, 561, NoSampleNear},
        {{}, 500, NoSampleNear},
    };
    for (const LookupCase& c : cases) {
        chart_state::Reset();
        chart_state::UseSamples(c.samples);
        EXPECT_EQ(netchart::FindTrafficSample(c.moment), c.found)
            << c.samples.size() << " samples, moment " << c.moment;
    }
}

TEST(FindTrafficSample, BisectsALongTable) {
    chart_state::Reset(15);
    std::vector<TrafficSample> samples;
    for (int i = 0; i < 5000; ++i)
        samples.push_back({i * 600, i, i});
    chart_state::UseSamples(samples);
    for (std::int32_t moment = -905; moment <= 4999 * 600 + 905; moment += 5) {
        std::int32_t nearest = std::clamp((moment + 300) / 600, 0, 4999);  // ties go up
        if (moment < 0) nearest = 0;
        if (moment < -900 || moment > 4999 * 600 + 900) nearest = NoSampleNear;
        EXPECT_EQ(netchart::FindTrafficSample(moment), nearest) << moment;
    }
}

struct ExtremeLookupCase {
    int minutes;
    std::vector<TrafficSample> samples;
    std::int64_t moment;
    std::int32_t found;
};

// Accepted stamps at the ends of 32 bits, first, last and in the middle (a
// clock set wrong once), and moments beyond them: every lookup answers, as
// the distances and bounds are worked out in 64 bits.
TEST(FindTrafficSample, AnswersForStampsAtTheEndsOf32Bits) {
    constexpr std::int32_t kMax = 2147483647;
    constexpr std::int32_t kMin = -2147483647 - 1;
    constexpr std::int32_t kNow = 1797940800;
    const std::vector<TrafficSample> max_last = {{1000, 1, 1}, {kNow, 2, 2}, {kMax, 3, 3}};
    const std::vector<TrafficSample> min_first = {{kMin, 1, 1}, {1000, 2, 2}, {kNow, 3, 3}};
    const std::vector<TrafficSample> far_first = {{-2000000000, 1, 1}, {kNow, 2, 2}};
    const std::vector<TrafficSample> min_between = {
        {kNow - 60, 1, 1}, {kMin, 2, 2}, {kNow + 60, 3, 3}};
    const ExtremeLookupCase cases[] = {
        {1, max_last, kNow, 1},
        {1, max_last, kNow + 60, 1},
        {1, max_last, kNow + 61, NoSampleNear},
        {1, max_last, kMax - 60, 2},
        {1, max_last, kMax, 2},
        {1, max_last, std::int64_t{kMax} + 60, 2},
        {1, max_last, std::int64_t{kMax} + 61, NoSampleNear},
        {15, max_last, std::int64_t{kMax} + 900, 2},
        {1, min_first, kNow - 60, 2},
        {1, min_first, 0, NoSampleNear},
        {1, min_first, 1000 - 61, NoSampleNear},
        {1, min_first, 1000 - 60, 1},
        {1, min_first, kMin, 0},
        {1, min_first, std::int64_t{kMin} - 60, 0},
        {1, min_first, std::int64_t{kMin} - 61, NoSampleNear},
        {15, min_first, std::int64_t{kMin} - 900, 0},
        {15, min_first, -2147483000, 0},
        {15, min_first, -2147482000, NoSampleNear},
        {1, far_first, kNow - 60, 1},
        {1, far_first, kNow - 61, NoSampleNear},
        {1, far_first, -2000000000 + 60, 0},
        // Out of order, the halving search lands beside the stray stamp,
        // which is never the nearer one.
        {1, min_between, kNow, 2},
        {1, min_between, kNow + 60, 2},
        {1, min_between, kNow - 60, NoSampleNear},  // the search has gone right
        {1, min_between, kMin, NoSampleNear},
    };
    for (const ExtremeLookupCase& c : cases) {
        chart_state::Reset(c.minutes);
        chart_state::UseSamples(c.samples);
        EXPECT_EQ(netchart::FindTrafficSample(c.moment), c.found)
            << "first stamp " << c.samples.front().Stamp << ", last " << c.samples.back().Stamp
            << ", moment " << c.moment << ", " << c.minutes << "-minute columns";
    }
}

}  // namespace

namespace {

// Logs whose lines cross the borders of small blocks in every way: a CR LF
// split between two blocks, the 255-character cut of a long line (and of one
// longer than a block) across a border, a stretch of refused lines longer
// than a block, stamps out of order, a last line without its end.
std::vector<std::string> BorderLogs() {
    const std::string cut_to_valid = "1100 1 " + std::string(600, '0') + "7";  // 255: "1100 1 00.."
    const std::string refused(40, 'x');
    std::string only_refused;
    for (int i = 0; i < 30; ++i)
        only_refused += refused + (i % 3 ? "\n" : "\r\n");
    return {
        "1000 1 2\r\n1060 3 4\r\n1120 5 6\r\n1180 7 8\r\n",
        "1000 1 2\r1060 3 4\r\r\n1120 5 6\n\r1180 7 8",
        Lines(0, 3) + cut_to_valid + "\r\n" + Lines(3, 5) + std::string(300, '9') + "\n" +
            Lines(5, 6),
        Lines(0, 2) + only_refused + Lines(2, 4) + only_refused,
        "5000 1 1\n4000 2 2\n6000 3 3\n1000 4 4\n1000 5 5\n-7 6 6\n",
        Lines(0, 8) + "7000 5 6",
        Lines(0, 8) + "7000 5",
        Lines(0, 3) + "\n\n\r\n\r\r" + Lines(3, 6) + "1 2 3 4\n" + "  \n",
    };
}

}  // namespace

TEST(ReadTrafficSamples, ReadsFromTheEndWhatAForwardReadingKeeps) {
    TempDir dir;
    for (const std::string& log : BorderLogs()) {
        const std::vector<TrafficSample> all = PlainReading(log);
        sandbox::WriteFile(dir / "netst.log", log);
        for (std::int32_t capacity = 1; capacity <= 16; ++capacity) {
            std::vector<TrafficSample> expected(
                all.end() - std::min<std::ptrdiff_t>(capacity, std::ssize(all)), all.end());
            for (std::size_t block :
                 {1u, 2u, 3u, 5u, 8u, 9u, 10u, 11u, 13u, 21u, 40u, 255u, 1024u, 65536u}) {
                common::File f = common::File::OpenRead(dir / "netst.log");
                netchart::ReadTrafficSamples(f, capacity, block);
                std::vector<TrafficSample> kept;
                for (std::int32_t i = 0; i < netchart::TrafficSampleCount; ++i) {
                    kept.push_back(netchart::TrafficSampleAt(i));
                    ASSERT_EQ(netchart::TrafficStampAt(i), kept.back().Stamp);
                }
                ASSERT_EQ(kept, expected) << "capacity " << capacity << ", block " << block
                                          << ", log \"" << log.substr(0, 40) << '"';
            }
        }
    }
}

TEST(ReadTrafficSamples, ALongLogReadFromTheEndAtSmallBlocks) {
    std::mt19937 random(20261226);
    const std::string log = MixedLog(random, 4000) + "1797999999 77 88";
    const std::vector<TrafficSample> all = PlainReading(log);
    for (std::size_t block : {1u, 33u, 64u, 4096u}) {
        for (std::int32_t capacity : {1, 64, 65, 129, 3000, 5000}) {
            TempDir dir;
            sandbox::WriteFile(dir / "netst.log", log);
            common::File f = common::File::OpenRead(dir / "netst.log");
            netchart::ReadTrafficSamples(f, capacity, block);
            std::vector<TrafficSample> expected(
                all.end() - std::min<std::ptrdiff_t>(capacity, std::ssize(all)), all.end());
            ASSERT_EQ(netchart::TrafficSampleCount, std::ssize(expected))
                << "block " << block << ", capacity " << capacity;
            // Out of order, as the halving search asks.
            for (int k = 0; k < 200; ++k) {
                auto i = static_cast<std::int32_t>(random() % expected.size());
                ASSERT_EQ(netchart::TrafficSampleAt(i), expected[static_cast<std::size_t>(i)])
                    << "block " << block << ", capacity " << capacity << ", sample " << i;
            }
        }
    }
}

// A log of many blocks read from its end: lines whose length changes along
// the log (the spans then hold more or fewer lines than the room left above
// the table's floor), a line longer than any sample's, and a CR LF at every
// line end, so that some fall across the border of two blocks. The table
// must hold what a forward reading keeps, and read the counters again from
// the right lines.
TEST(ReadTrafficSamples, ALogOfManyBlocksKeepsWhatAForwardReadingKeeps) {
    std::mt19937 random(20261224);
    auto lines = [](int from, int to, const std::string& counters) {
        std::string s;
        for (int i = from; i < to; ++i)
            s += std::to_string(1797900000 + 60 * i) + counters + (i % 7 ? "\n" : "\r\n");
        return s;
    };
    const std::string short_counters = " 1 2";
    const std::string long_counters = " 2000000000 1999999999";
    const struct {
        const char* what;
        std::string log;
    } cases[] = {
        {"mixed lines", MixedLog(random, 6000) + "1797999999 77 88\n"},
        {"short lines, long at the end",
         lines(0, 5000, short_counters) + lines(5000, 6000, long_counters)},
        {"long lines, short at the end",
         lines(0, 5000, long_counters) + lines(5000, 6000, short_counters)},
        {"a line of 5,000 bytes", lines(0, 2000, long_counters) + std::string(5000, '7') + "\n" +
                                      lines(2000, 6000, long_counters)},
        {"a CR LF at every line end",
         [&] {
             std::string s = lines(0, 6000, " 12 34");
             for (std::size_t at = 0; (at = s.find('\n', at)) != std::string::npos; at += 2)
                 s.insert(at, 1, '\r');
             return s;
         }()},
    };
    for (const auto& c : cases) {
        const std::vector<TrafficSample> all = PlainReading(c.log);
        TempDir dir;
        sandbox::WriteFile(dir / "netst.log", c.log);
        for (std::size_t block : {64u, 1000u, 3000u}) {
            for (std::int32_t capacity : {10, 700, 3000, 5500, 6000, 9000}) {
                common::File f = common::File::OpenRead(dir / "netst.log");
                netchart::ReadTrafficSamples(f, capacity, block);
                const std::vector<TrafficSample> expected(
                    all.end() - std::min<std::ptrdiff_t>(capacity, std::ssize(all)), all.end());
                ASSERT_EQ(netchart::TrafficSampleCount, std::ssize(expected))
                    << c.what << ", block " << block << ", capacity " << capacity;
                for (std::int32_t i = 0; i < netchart::TrafficSampleCount; ++i)
                    ASSERT_EQ(netchart::TrafficStampAt(i), expected[std::size_t(i)].Stamp)
                        << c.what << ", block " << block << ", capacity " << capacity << ", " << i;
                for (int k = 0; k < 100; ++k) {
                    auto i = static_cast<std::int32_t>(random() % expected.size());
                    ASSERT_EQ(netchart::TrafficSampleAt(i), expected[std::size_t(i)])
                        << c.what << ", block " << block << ", capacity " << capacity << ", " << i;
                }
            }
        }
    }
}

// A sampler appends while the chart runs: the run draws the lines it saw.
TEST(ReadTrafficSamples, LinesAppendedAfterTheReadingAreNotTaken) {
    TempDir dir;
    sandbox::WriteFile(dir / "netst.log", Lines(0, 300));
    common::File f = common::File::OpenRead(dir / "netst.log");
    netchart::ReadTrafficSamples(f, 100, 512);
    std::ofstream(dir / "netst.log", std::ios::app) << Lines(300, 400);
    ASSERT_EQ(netchart::TrafficSampleCount, 100);
    for (std::int32_t i = 0; i < 100; ++i)
        ASSERT_EQ(netchart::TrafficSampleAt(i), Samples(200, 300)[static_cast<std::size_t>(i)]);
}
