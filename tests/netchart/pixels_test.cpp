#include "netchart/pixels.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>

#include "tests/netchart/chart_state.h"

namespace {

using chart_state::FillWeight;
using namespace netchart;

TEST(RoundHalfEven, RoundsAsTheDefaultModeDoes) {
    // std::nearbyint follows the current rounding mode, so it can only stand as the reference for
    // half to even while the mode is to nearest.
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    // 0.49999999999999994 is the largest double below 0.5: adding 0.5 and cutting off would give
    // 1, not 0. 4503599627370495.5 is 2^52 - 0.5, the last double with a fraction; above it,
    // adding 0.5 can itself round to a wrong whole number.
    const double values[] = {0.0,
                             -0.0,
                             0.5,
                             1.5,
                             2.5,
                             -0.5,
                             -2.5,
                             127.5,
                             128.5,
                             0.49999999999999994,
                             59.5,
                             2.4999999999999996,
                             1e15 + 0.5,
                             4503599627370495.5,
                             4503599627370497.0,
                             1e300,
                             -1e300,
                             std::numeric_limits<double>::infinity(),
                             0.3,
                             -0.7,
                             254.50000000000003};
    for (double v : values) {
        EXPECT_EQ(RoundHalfEven(v), std::nearbyint(v)) << v;
        // == holds 0.0 and -0.0 equal, so the sign needs its own check: -0.5 must become -0.0.
        EXPECT_EQ(std::signbit(RoundHalfEven(v)), std::signbit(std::nearbyint(v))) << v;
    }
    // Sixteenths are exact in binary, so real ties are met, as at i = 8 (0.5) and i = 24 (1.5).
    for (int i = -100000; i <= 100000; ++i) {
        double v = i / 16.0;
        ASSERT_EQ(RoundHalfEven(v), std::nearbyint(v)) << v;
    }
}

struct ScaleCase {
    Colour c;
    double f;
    Colour scaled;
};

TEST(ScaleColour, RoundsEachByteHalfToEvenAndDropsTheOpacity) {
    const ScaleCase cases[] = {
        {0x050505, 0.5, 0x020202},                               // 2.5 goes down to the even 2
        {0x030303, 0.5, 0x020202},                               // 1.5 goes up to the even 2
        {0xFF0000, 0.5, 0x800000},                               // 127.5 goes up to 128
        {0x7FFFC08F, 1.0, 0xFFC08F},                             // the opacity byte never survives
        {0x102030, 2.0, 0x204060},   {0x90A0B0, 2.0, 0xFFFFFF},  // clamped at 255
        {0x102030, -0.5, 0x000000},                              // and at 0
        {0x538FCC, 0.0, 0x000000},
    };
    for (const ScaleCase& c : cases)
        EXPECT_EQ(ScaleColour(c.c, c.f), c.scaled) << std::hex << c.c << " times " << c.f;
}

TEST(SplitColour, GivesOpacityAndColourBytes) {
    ColourParts p = SplitColour(kTxColour);
    EXPECT_EQ(p.Opacity, 0x60);
    EXPECT_EQ(p.Red, 0xDA);
    EXPECT_EQ(p.Green, 0x63);
    EXPECT_EQ(p.Blue, 0x52);
    EXPECT_EQ(Clamp255(-3), 0);
    EXPECT_EQ(Clamp255(300), 255);
    EXPECT_EQ(Clamp255(17), 17);
}

struct BlendCase {
    const char* what;
    Colour under;
    Colour c;
    double w;
    Colour result;
};

// The chart area as a fresh run finds it.
class ChartArea : public ::testing::Test {
  protected:
    void SetUp() override { chart_state::Reset(); }
};

TEST(BlendChartPixel, GivesTheChartsColours) {
    const BlendCase cases[] = {
        {"no-data band", 0, kNoDataColour, FillWeight(kNoDataColour), 0x7F6047},
        {"link-down band", 0, kLinkDownColour, FillWeight(kLinkDownColour), 0x19337F},
        {"no-data band on a grid line", kGridColour, kNoDataColour, FillWeight(kNoDataColour),
         0xA7886F},
        {"receive fill", 0, kRxColour, FillWeight(kRxColour), 0x245216},
        {"transmit fill", 0, kTxColour, FillWeight(kTxColour), 0x52251F},
        {"full weight", 0x123456, kRxColour, 1.0, 0x60DA3B},
        {"no weight drops the opacity of the pixel", kTxColour, kRxColour, 0.0, 0xDA6352},
        {"weight above 1 is not clamped", 0x102030, 0x204060, 1.5, 0x306090},
    };
    for (const BlendCase& c : cases) {
        chart_state::Reset();
        TrafficChart[3][4] = c.under;
        BlendChartPixel(3, 4, c.c, c.w);
        EXPECT_EQ(TrafficChart[3][4], c.result) << c.what;
    }
}

TEST_F(ChartArea, OutsideItNothingHappens) {
    SetChartPixel(-1, 0, 0xFFFFFF);
    SetChartPixel(600, 0, 0xFFFFFF);
    SetChartPixel(0, 120, 0xFFFFFF);
    BlendChartPixel(0, -1, 0xFFFFFF, 1);
    BlendFramePixel(620, 0, 0xFFFFFF, 1);
    BlendFramePixel(0, 140, 0xFFFFFF, 1);
    for (const auto& column : TrafficChart)
        for (Colour pixel : column)
            ASSERT_EQ(pixel, 0u);
    for (const auto& column : TrafficFrame)
        for (Colour pixel : column)
            ASSERT_EQ(pixel, 0u);
    SetChartPixel(599, 119, kTxColour);
    EXPECT_EQ(TrafficChart[599][119], kTxColour);  // stored whole, opacity and all
}

TEST_F(ChartArea, ASolidGridRowFillsTheRowAndADashedOneTwoOfEveryFive) {
    SolidGridRow(3);
    DashedGridRow(7);
    for (int c = 0; c < kChartWidth; ++c) {
        EXPECT_EQ(TrafficChart[c][3], kGridColour);
        EXPECT_EQ(TrafficChart[c][7], c % 5 < 2 ? kGridColour : 0u) << c;
        EXPECT_EQ(TrafficChart[c][5], 0u);
    }
}

TEST_F(ChartArea, FillBelowBlendsFromTheRowToTheBottom) {
    FillBelow(2, 117, kRxColour);
    FillBelow(3, 120, kRxColour);
    for (int r = 0; r < kChartHeight; ++r) {
        EXPECT_EQ(TrafficChart[2][r], r >= 117 ? 0x245216u : 0u) << r;
        EXPECT_EQ(TrafficChart[3][r], 0u) << r;
    }
}

}  // namespace
