#include "netchart/chart.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "netchart/bitmap/bitmap.h"
#include "tests/netchart/chart_state.h"
#include "tests/support/sandbox.h"
#include "tests/support/tempdir.h"

namespace {

using namespace netchart;

constexpr std::int32_t kNow = 1797940800;

TEST(ClearTrafficChart, DrawsAGridLineEveryQuarterHourOrEveryTwoHours) {
    for (int minutes : {1, 15}) {
        chart_state::Reset(minutes);
        for (auto& column : TrafficChart)
            for (Colour& pixel : column)
                pixel = 0xFFFFFF;
        ClearTrafficChart();
        int step = minutes == 1 ? 15 : 8;
        int lines = 0;
        for (int c = 0; c < kChartWidth; ++c) {
            Colour expected = c % step == 0 ? kGridColour : 0;
            lines += c % step == 0;
            for (int r = 0; r < kChartHeight; ++r)
                ASSERT_EQ(TrafficChart[c][r], expected) << c << ',' << r;
        }
        EXPECT_EQ(lines, minutes == 1 ? 40 : 75);
    }
}

// The rows that carry a solid line, and those with a dashed line only, read
// off the chart; any other row must be black.
void ReadScaleRows(std::set<int>& solid, std::set<int>& dashed) {
    for (int r = 0; r < kChartHeight; ++r) {
        int lit = 0;
        bool pattern = true;
        for (int c = 0; c < kChartWidth; ++c) {
            bool on = TrafficChart[c][r] == kGridColour;
            lit += on;
            if (on != (c % 5 < 2)) pattern = false;
        }
        if (lit == kChartWidth) solid.insert(r);
        if (pattern) dashed.insert(r);
        if (lit != kChartWidth && !pattern) {
            EXPECT_EQ(lit, 0) << "row " << r;
        }
    }
}

struct ScaleCase {
    std::int32_t peak;
    std::set<int> solid, dashed;
};

TEST(DrawTrafficScale, LinesEveryQuarterAndTwentiethOfAMillionBytesASecond) {
    const ScaleCase cases[] = {
        // Rate 1,000,000: every level lies on the chart.
        {60'000'000,
         {119, 89, 59, 30, 0},
         {113, 107, 101, 95, 83, 77, 71, 65, 54, 48, 42, 36, 24, 18, 12, 6}},
        // Rate 700,000: 8.5, 42.5, 76.5 and 110.5 rows up go to the even neighbour.
        {42'000'000, {119, 77, 34}, {111, 102, 93, 85, 68, 59, 51, 43, 25, 17, 9, 0}},
        // A rate below 50,000 bytes a second: only the base line.
        {2'999'000, {119}, {}},
        // The peak over the column width rounds to the nearest integer first.
        {2'999'999, {119}, {0}},
        {1, {119}, {}},
    };
    for (const ScaleCase& c : cases) {
        chart_state::Reset();
        DrawTrafficScale(c.peak);
        std::set<int> solid, dashed;
        ReadScaleRows(solid, dashed);
        EXPECT_EQ(solid, c.solid) << c.peak;
        EXPECT_EQ(dashed, c.dashed) << c.peak;
    }
}

// Every drawing test starts from the state of a fresh run, one-minute
// columns.
class Drawing : public ::testing::Test {
  protected:
    void SetUp() override { chart_state::Reset(); }
};

TEST_F(Drawing, ARiseIsSharedWithTheColumnOnTheLeft) {
    for (ColumnPair& p : ColumnTraffic)
        p = {-1, -1};
    ColumnTraffic[10] = {0, 0};
    ColumnTraffic[11] = {3, 0};
    DrawTrafficSeries();
    // Column 10 starts from nothing: the transmit and then the receive top
    // pixel; the rise fades out of it at 2/3 and 1/3 and into column 11,
    // where the receive fill (weight 0x60 / 255) then covers it.
    EXPECT_EQ(TrafficChart[10][119], 0x60DA3Bu);  // set, then blended in at weight 1
    EXPECT_EQ(TrafficChart[10][118], 0x409127u);
    EXPECT_EQ(TrafficChart[10][117], 0x204914u);
    EXPECT_EQ(TrafficChart[10][116], 0u);
    EXPECT_EQ(TrafficChart[11][119], 0xAC9049u);
    EXPECT_EQ(TrafficChart[11][118], 0x388022u);
    EXPECT_EQ(TrafficChart[11][117], 0x4CAC2Eu);
    EXPECT_EQ(TrafficChart[11][116], 0x60DA3Bu);
    for (int c = 0; c < kChartWidth; ++c) {
        for (int r = 0; r < kChartHeight; ++r) {
            if ((c == 10 || c == 11) && r >= 116) continue;
            ASSERT_EQ(TrafficChart[c][r], 0u) << c << ',' << r;
        }
    }
}

TEST_F(Drawing, ALevelLineReplacesItsTopPixel) {
    for (auto& column : TrafficChart)
        for (Colour& pixel : column)
            pixel = 0x123456;
    for (ColumnPair& p : ColumnTraffic)
        p = {-1, -1};
    ColumnTraffic[0] = {0, 0};
    ColumnTraffic[1] = {0, 0};
    ColumnTraffic[3] = {0, 50};
    ColumnTraffic[4] = {0, 50};
    DrawTrafficSeries();
    EXPECT_EQ(TrafficChart[1][119], kRxColour);  // with its opacity byte
    EXPECT_EQ(TrafficChart[4][69], kTxColour);
    EXPECT_EQ(TrafficChart[4][68], 0x123456u);
    EXPECT_EQ(TrafficChart[4][70], 0x5D4555u);  // the fill below, at weight 0x60 / 255
}

// What every column of an empty log shows: the grid, the no-data band and
// the base line.
Colour EmptyChartPixel(int c, int r) {
    Colour base = c % 15 == 0 ? kGridColour : 0;
    if (r == 119) return kGridColour;
    if (r >= 100) return base ? 0xA7886F : 0x7F6047;
    return base;
}

std::string DrawToFile(std::int32_t now) {
    TempDir dir;
    std::string file = dir / "chart.bmp";
    common::Output out(&file);
    DrawTrafficChart(now, out);
    out.Commit();
    return sandbox::ReadFile(dir / "chart.bmp");
}

// The border: weight 1 on the outermost ring, falling by 0.1 a pixel, over
// the black that the ring starts with.
void ExpectBorderSides() {
    const Colour side[] = {0x538FCC, 0x4B81B8, 0x4272A3, 0x3A648F, 0x32567A,
                           0x2A4866, 0x213952, 0x192B3D, 0x111D29, 0x080E14};
    for (int d = 0; d < 10; ++d) {
        for (int x = 20; x < 600; ++x) {
            ASSERT_EQ(TrafficFrame[x][d], side[d]) << x << ',' << d;
            ASSERT_EQ(TrafficFrame[x][139 - d], side[d]) << x << ',' << 139 - d;
        }
        for (int y = 20; y < 120; ++y) {
            ASSERT_EQ(TrafficFrame[d][y], side[d]) << d << ',' << y;
            ASSERT_EQ(TrafficFrame[619 - d][y], side[d]) << 619 - d << ',' << y;
        }
    }
    for (int x : {0, 619})
        for (int y : {0, 139})
            EXPECT_EQ(TrafficFrame[x][y], kBorderColour);
}

TEST_F(Drawing, ALogWithoutSamplesShowsNoDataEverywhere) {
    std::string file = DrawToFile(kNow);
    EXPECT_EQ(PeakTraffic, 1);
    for (int c = 0; c < kChartWidth; ++c) {
        ASSERT_EQ(ColumnMarks[c], ColumnMark::NoData) << c;
        for (int r = 0; r < kChartHeight; ++r)
            ASSERT_EQ(TrafficChart[c][r], EmptyChartPixel(c, r)) << c << ',' << r;
    }
    // Inside the border the picture is the chart as it stands.
    for (int x = 20; x < 600; ++x)
        for (int y = 20; y < 120; ++y)
            ASSERT_EQ(TrafficFrame[x][y], EmptyChartPixel(x - 10, y - 10)) << x << ',' << y;
    ExpectBorderSides();
    // The chart's own first rows and columns take the border only in the corners.
    EXPECT_EQ(TrafficFrame[10][10], 0x515E6Cu);
    EXPECT_EQ(TrafficFrame[10][11], 0x515C66u);
    EXPECT_EQ(TrafficFrame[11][11], 0x091017u);
    for (int y = 12; y < 20; ++y) {
        EXPECT_EQ(TrafficFrame[10][y], 0x505A64u) << y;  // the grid line at weight 0.16
        EXPECT_EQ(TrafficFrame[11][y], 0x070B10u) << y;  // black at weight 0.08
    }
    EXPECT_EQ(TrafficFrame[10][25], kGridColour);
    EXPECT_EQ(TrafficFrame[10][70], kGridColour);
    EXPECT_EQ(TrafficFrame[12][70], 0u);

    auto header = bitmap::BitmapHeader(620, 140);
    ASSERT_EQ(file.size(), 260454u);
    EXPECT_EQ(file.substr(0, 54), std::string(header.begin(), header.end()));
    EXPECT_EQ(file.substr(54, 3), "\xCC\x8F\x53");  // the bottom left pixel
}

// Ten thousand bytes a second received and a thousand sent, every minute.
std::vector<TrafficSample> SteadyLog() {
    std::vector<TrafficSample> log;
    for (int k = 602; k >= 1; --k)
        log.push_back({kNow - 60 * k, (700 - k) * 600'000, (700 - k) * 60'000});
    return log;
}

TEST_F(Drawing, SteadyTrafficFillsEveryColumnAlike) {
    chart_state::UseSamples(SteadyLog());
    std::string file = DrawToFile(kNow);
    EXPECT_EQ(PeakTraffic, 600'000);
    // Heights 119 and 12 (11.9 rounded); a rate of 10,000 bytes a second
    // leaves only the base line. Column 0 rises from nothing.
    for (int c = 1; c < kChartWidth; ++c) {
        EXPECT_EQ(ColumnTraffic[c].Receive, 119);
        EXPECT_EQ(ColumnTraffic[c].Transmit, 12);
        for (int r = 0; r < kChartHeight; ++r) {
            // Receive fill over black or a grid line; below the transmit
            // top pixel, both fills.
            bool grid = r == 119 || c % 15 == 0;
            Colour expected = r == 0     ? kRxColour
                              : r < 107  ? (grid ? 0x568448 : 0x245216)
                              : r == 107 ? 0xAC9049
                                         : (grid ? 0x768849 : 0x576929);
            ASSERT_EQ(TrafficChart[c][r], expected) << c << ',' << r;
            if (c + 10 >= 20 && c + 10 < 600) {
                ASSERT_EQ(TrafficFrame[c + 10][r + 10], expected & 0xFFFFFF) << c << ',' << r;
            }
        }
    }
    ExpectBorderSides();
    // The top chart row as stored: 3B DA 60 from x = 20 on, no opacity byte anywhere.
    const std::size_t top_row = 54 + (139 - 10) * 1860;
    for (std::size_t x = 20; x < 600; ++x)
        ASSERT_EQ(file.substr(top_row + 3 * x, 3), "\x3B\xDA\x60") << x;
}

TEST_F(Drawing, QuarterHourColumnsDrawTheSameLogAsOneNarrowBurst) {
    chart_state::Reset(15);
    chart_state::UseSamples(SteadyLog());
    DrawToFile(kNow);
    // The log spans ten hours: the last 40 columns, 600 minutes, have values.
    for (int c = 0; c < kChartWidth; ++c) {
        bool valued = ColumnMarks[c] == ColumnMark::Value;
        EXPECT_EQ(valued, c >= 559) << c;
    }
    EXPECT_EQ(ColumnTraffic[599].Receive, 119);
    EXPECT_EQ(ColumnTraffic[599].Transmit, 12);
    EXPECT_EQ(TrafficChart[8][50], kGridColour);
    EXPECT_EQ(TrafficChart[15][50], 0u);
}

}  // namespace
