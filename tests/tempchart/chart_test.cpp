// Whole pictures at fixed moments, drawn by the three series passes in the
// order of the main sequence with Now handed in.
#include "tempchart/chart.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "common/memory.h"
#include "netchart/bitmap/bitmap.h"
#include "tempchart/pixels.h"
#include "tempchart/samples.h"
#include "tests/support/sandbox.h"
#include "tests/support/tempdir.h"

namespace {

using namespace tempchart;

constexpr std::int32_t kDay = 1797897600;  // 2026-12-22 00:00 UTC
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kGrey = 0xDDDDDD;

constexpr std::int32_t kNoon = kDay + 12 * 3600;

// The three passes, the composing and the writing as the main sequence runs
// them, for the moment `now`; the bitmap is caught in a file.
std::string DrawDay(std::int32_t now) {
    TempDir dir;
    std::string file = dir / "chart.bmp";
    common::Output out(&file);
    TempColumnMinutes = 1;
    DrawTemperatureSeries(3, kSeries3Colour, now);
    DrawTemperatureSeries(2, kSeries2Colour, now);
    DrawTemperatureSeries(1, kSeries1Colour, now);
    ComposeTemperatureFrame();
    WriteTemperatureBitmap(out);
    out.Commit();
    return sandbox::ReadFile(dir / "chart.bmp");
}

// What the background and the grid leave at a chart pixel.
std::uint32_t Ground(int c, int r) {
    if (c % 60 == 0) return kGrey;
    int level = 199 - r;
    if (level % 3 == 0 && level / 3 % 5 == 0 && (level / 3 % 10 == 0 || c % 10 <= 3)) return kGrey;
    return kWhite;
}

std::uint32_t Frame(int x, int y) {
    return TempFrame[x][y];
}

void Samples(std::int32_t from, std::int32_t to, Long3 temps) {
    TemperatureSampleCount = 0;
    for (std::int32_t t = from; t <= to; t += 60)
        TemperatureSamples[static_cast<std::size_t>(TemperatureSampleCount++)] = MakeReport(t, temps);
}

TEST(TemperatureChart, SteadyMorningThenTheRestOfTheDayPastTheLastSample) {
    // Every minute from 00:00 to 12:00: 50, 30 and 40 degrees, levels 90, 30, 60.
    Samples(kDay, kDay + 12 * 3600, {50, 30, 40});
    std::string bmp = DrawDay(kNoon);

    // Fills of series 3, 2, 1 over white and grey, as exact arithmetic gives them.
    auto fill1 = [](std::uint32_t g) { return g == kWhite ? 0xFDF8F8u : 0xDCD7D7u; };
    auto fill31 = [](std::uint32_t g) { return g == kWhite ? 0xF9F5F4u : 0xD8D4D3u; };
    auto fill321 = [](std::uint32_t g) { return g == kWhite ? 0xF3F1EEu : 0xD3D0CEu; };
    auto band = [](std::uint32_t g) { return g == kWhite ? 0xFEFEFEu : 0xE5E5E5u; };
    int wrong = 0;
    for (int c = 0; c < 1440; ++c) {
        for (int r = 0; r < 200; ++r) {
            std::uint32_t g = Ground(c, r);
            std::uint32_t want = g;
            if (c <= 721) {  // 12:01 still has the 12:00 sample
                if (r == 109)
                    want = kSeries1Colour & 0xFFFFFF;
                else if (r == 139)
                    want = 0x78847A;  // series 3's pixel under fill 1
                else if (r == 169)
                    want = 0x086103;  // series 2's pixel under fill 1
                else if (r > 169)
                    want = fill321(g);
                else if (r > 139)
                    want = fill31(g);
                else if (r > 109)
                    want = fill1(g);
            } else if (r >= 164 && g == kWhite) {
                want = band(g);
            } else if (r >= 164 && c % 60 == 0 && Ground(c + 1, r) == kWhite) {
                want = band(g);  // an hour line under the band; grid rows lie above it
            }
            std::uint32_t got = Frame(c + 10, r + 10);
            if (c >= 10 && c < 1430 && r >= 10 && r < 190 && got != want && ++wrong <= 5)
                ADD_FAILURE() << "chart pixel " << c << "," << r << ": " << std::hex << got
                              << " not " << want;
        }
    }
    EXPECT_EQ(wrong, 0);
    // The series-1 pixel keeps its colour word in the chart; the picture drops the opacity.
    EXPECT_EQ(TempChart[300][109], kSeries1Colour);

    ASSERT_EQ(bmp.size(), 963654u);
    auto header = bitmap::BitmapHeader(1460, 220);
    EXPECT_EQ(bmp.substr(0, 54), std::string(header.begin(), header.end()));
    int mismatched = 0;
    for (int y = 0; y < 220; ++y) {
        for (int x = 0; x < 1460; ++x) {
            std::size_t at =
                54 + static_cast<std::size_t>(219 - y) * 4380 + static_cast<std::size_t>(x) * 3;
            auto byte = [&](std::size_t i) {
                return std::uint32_t{static_cast<std::uint8_t>(bmp[at + i])};
            };
            std::uint32_t stored = byte(0) | byte(1) << 8 | byte(2) << 16;
            if (stored != (Frame(x, y) & 0xFFFFFF)) ++mismatched;
        }
    }
    EXPECT_EQ(mismatched, 0);
}

TEST(TemperatureChart, BorderFadesInwardAndShadesTheCorners) {
    Samples(kDay, kDay + 12 * 3600, {50, 30, 40});
    DrawDay(kNoon);
    const std::pair<std::pair<int, int>, std::uint32_t> cases[] = {
        {{0, 110}, 0x538FCC},    {{5, 110}, 0xA8C6E5},    {{9, 110}, 0xEDF3F9},
        {{10, 110}, 0xDDDDDD},  // the chart's own pixel: the hour line of column 0
        {{1459, 110}, 0x538FCC}, {{0, 0}, 0x538FCC},      {{1459, 0}, 0x538FCC},
        {{0, 219}, 0x538FCC},    {{1459, 219}, 0x538FCC}, {{10, 10}, 0xBCCAD8},
        {{15, 10}, 0xE3ECF6},    {{11, 11}, 0xEBF2F9},    {{12, 12}, 0xFFFFFF},
        {{700, 0}, 0x538FCC},    {{700, 9}, 0xEDF3F9},    {{700, 10}, 0xFFFFFF},
    };
    for (auto [at, colour] : cases) {
        EXPECT_EQ(Frame(at.first, at.second), colour) << at.first << "," << at.second;
    }
}

TEST(TemperatureChart, AColumnWithoutSampleRestartsTheCurveFromTheBottom) {
    // 00:00 to 01:00 and 02:00 to 03:00, at 85 degrees in series 1.
    Samples(kDay, kDay + 3600, {85, 20, 20});
    for (std::int32_t t = kDay + 7200; t <= kDay + 3 * 3600; t += 60)
        TemperatureSamples[static_cast<std::size_t>(TemperatureSampleCount++)] = {t, {85, 20, 20}};
    DrawDay(kNoon);
    // 01:01 still has the 01:00 sample, 01:59 the 02:00 one; 01:02 to 01:58
    // have none near. The step into 01:59 climbs from level 0 to 195: its
    // first pixel, at full weight, lands on the bottom row of the column
    // before, and halfway up (row 100, weight 1 - 99/195 there) it is half
    // red; its last one, at the accumulated weight 1 - 2.4e-15, is not quite
    // the series colour.
    const std::pair<std::pair<int, int>, std::uint32_t> cases[] = {
        {{61, 4}, kSeries1Colour},   // the curve's own pixel keeps its colour word
        {{61, 5}, 0xFDF8F8},         // one fill of series 1 below it
        {{75, 190}, 0xFEDEC6},       // the band, nothing else
        {{75, 4}, kWhite},           //
        {{117, 100}, kWhite},        //
        {{117, 190}, 0xFEDEC6},      //
        {{118, 199}, 0xFF1414},      // the step's first pixel
        {{118, 100}, 0xFE8A8A},      // halfway up
        {{119, 4}, 0xFE1313},        // its last one
        {{120, 4}, kSeries1Colour},  // level again: opaque
    };
    for (auto [at, colour] : cases)
        EXPECT_EQ(TempChart[at.first][at.second], colour) << at.first << "," << at.second;
}

TEST(TemperatureChart, AnEmptyTableMarksEveryColumnWithoutSample) {
    TemperatureSampleCount = 0;
    std::string bmp = DrawDay(kDay);
    EXPECT_EQ(bmp.size(), 963654u);
    for (int c : {1, 5, 719, 1438}) {
        EXPECT_EQ(TempChart[c][190] & 0xFFFFFF, 0xFEDEC6u) << c;
        EXPECT_EQ(TempChart[c][163], kWhite) << c;
    }
    EXPECT_EQ(TempChart[60][190] & 0xFFFFFF, 0xEDCDB5u);  // over the hour line
}

// AnonHugePages of the mapping that holds `p`, in kB; -1 when not found.
long HugeKilobytesAt(const void* p) {
    std::ifstream smaps("/proc/self/smaps");
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t from, to;
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " ", &from, &to) == 2 &&
            line.find(' ') > line.find('-')) {
            inside = from <= at && at < to;
        } else if (inside && line.starts_with("AnonHugePages:")) {
            return std::stol(line.substr(14));
        }
    }
    return -1;
}

// How often the kernel could not give a huge page where one was wanted.
long HugePageFallbacks() {
    std::ifstream vmstat("/proc/vmstat");
    for (std::string key, value; vmstat >> key >> value;) {
        if (key == "thp_fault_fallback") return std::stol(value);
    }
    return 0;
}

// The pixel tables' first touch asks for a huge page; the advice must cover
// exactly the whole huge pages inside the range it is given.
TEST(PreferHugePages, AdvisesTheWholeHugePagesInsideTheRange) {
    std::ifstream thp("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(thp, modes);
    if (modes.find("[madvise]") == std::string::npos)
        GTEST_SKIP() << "huge pages are not given on advice here: \"" << modes << '"';
    const std::size_t huge = common::kHugePage;
    void* region =
        ::mmap(nullptr, 4 * huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(region, MAP_FAILED);
    const auto start = reinterpret_cast<std::uintptr_t>(region);
    char* first = reinterpret_cast<char*>((start + huge - 1) / huge * huge);
    char* second = first + huge;
    common::PreferHugePages(first - 4096, huge + 8192);   // one whole page inside
    common::PreferHugePages(second + 4096, huge - 4096);  // none
    const long fallbacks = HugePageFallbacks();
    std::memset(first, 1, 2 * huge);
    if (HugePageFallbacks() != fallbacks) GTEST_SKIP() << "the kernel had no huge page free";
    EXPECT_EQ(HugeKilobytesAt(first), 2048);
    EXPECT_EQ(HugeKilobytesAt(second), 0);
    ::munmap(region, 4 * huge);
}

}  // namespace
