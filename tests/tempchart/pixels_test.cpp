/*
 * Checks the colour arithmetic that the chart is drawn with, from splitting and scaling colour
 * words up to blending single pixels and filling a column downwards. A colour word holds opacity,
 * red, green and blue from the top byte down. The pixel tests work on global tables that keep
 * their values from test to test, so each first stores the pixels it later compares.
 */
#include "tempchart/pixels.h"

#include <gtest/gtest.h>

#include <string>

#include "tempchart/chart.h"

namespace {

using namespace tempchart;

std::string Rgb(std::uint32_t c) {
    return std::to_string((c >> 16) & 255) + "," + std::to_string((c >> 8) & 255) + "," +
           std::to_string(c & 255);
}

TEST(ScaleColour, TruncatesTheExactProduct) {
    const double weight = 6 / 255.0;
    const double keep = 1 - weight;
    // In doubles 255 * keep rounds to 249 and 255 * weight to 6 exactly.
    ASSERT_EQ(255 * keep, 249.0);
    ASSERT_EQ(255 * weight, 6.0);
    // The exact products lie just under 249 and 6, so truncation gives 248 and 5. Multiplying in
    // doubles and then casting would give 249 and 6.
    EXPECT_EQ(ScaleColour(0xFFFFFF, keep), 0xF8F8F8u);
    EXPECT_EQ(ScaleColour(0xFFFFFF, weight), 0x050505u);
    EXPECT_EQ(ScaleColour(0xFF804001, 0.5), 0x402000u);  // opacity gone, halves truncated
    EXPECT_EQ(ScaleColour(0x102030, 1.0), 0x102030u);
    EXPECT_EQ(ScaleColour(0x102030, 0.0), 0u);
    EXPECT_EQ(ScaleColour(0x102030, -2.0), 0u);
    EXPECT_EQ(ScaleColour(0x102030, 10.0), 0xA0FFFFu);  // each byte limited to 255
}

TEST(Clamp255, LimitsToAByte) {
    EXPECT_EQ(Clamp255(-1), 0);
    EXPECT_EQ(Clamp255(254.9), 254);
    EXPECT_EQ(Clamp255(256), 255);
}

TEST(SplitColour, TakesTheFourBytes) {
    std::int32_t o, r, g, b;
    SplitColour(0x7FFFC08F, o, r, g, b);
    EXPECT_EQ(std::vector<std::int32_t>({o, r, g, b}),
              std::vector<std::int32_t>({127, 255, 192, 143}));
}

struct FillCase {
    std::uint32_t under;
    std::uint32_t colour;
    std::string result;
};

TEST(FillBelow, TintsByTheColoursOpacity) {
    const FillCase cases[] = {
        {0xFFFFFF, kSeries1Colour, "253,248,248"}, {0xFFFFFF, kSeries2Colour, "248,250,248"},
        {0xFFFFFF, kSeries3Colour, "250,251,250"}, {0xFFFFFF, kPastLastBand, "254,254,254"},
        {0xDDDDDD, kPastLastBand, "229,229,229"},  {0xFFFFFF, kNoSampleBand, "254,222,198"},
        {0xDDDDDD, kNoSampleBand, "237,205,181"},
    };
    for (const auto& c : cases) {
        for (int r = 0; r < kChartRows; ++r)
            TempChart[7][r] = c.under;
        // Row 164 is the first one tinted and 199 the last; row 163 must keep what lay there.
        FillBelow(7, 164, c.colour);
        EXPECT_EQ(TempChart[7][163], c.under);
        EXPECT_EQ(Rgb(TempChart[7][164]), c.result);
        EXPECT_EQ(TempChart[7][199], TempChart[7][164]);
        // One pixel at a time gives the same.
        TempChart[8][0] = c.under;
        // FillBelow takes its weight from the colour's top byte; here the caller works it out and
        // hands it in.
        BlendChartPixel(8, 0, c.colour, (c.colour >> 24) / 255.0);
        EXPECT_EQ(TempChart[8][0], TempChart[7][164]);
    }
    TempChart[7][199] = 0x123456;
    // A start one past the last row is an empty fill.
    FillBelow(7, 200, kNoSampleBand);
    EXPECT_EQ(TempChart[7][199], 0x123456u);
}

struct WeightCase {
    double weight;
    std::uint32_t result;
};

TEST(BlendChartPixel, LimitsTheWeightToZeroToOne) {
    const WeightCase cases[] = {
        {1.5, 0x405060},   // the colour, its opacity dropped
        {1.0, 0x405060},   //
        {-0.5, 0x102030},  // the pixel kept, its opacity dropped
        {0.0, 0x102030},   //
        {0.5, 0x283848},   // halves of each, truncated
    };
    for (const auto& c : cases) {
        // Both words carry opacity 6, which must not affect the weight and must be gone from the
        // result. At 0.5 the red is 0x08 + 0x20 = 0x28.
        TempChart[3][3] = 0x06102030;
        BlendChartPixel(3, 3, 0x06405060, c.weight);
        EXPECT_EQ(TempChart[3][3], c.result) << c.weight;
    }
}

TEST(BlendChartPixel, IgnoresPixelsOutsideTheTables) {
    // The marked pixels include the neighbours that an unchecked index would reach: with 200 rows
    // to a column, (0, 200) is the place of [1][0] and (1, -1) that of [0][199]. The calls below
    // write black at full weight, so a stray write would show.
    TempChart[1][0] = 0x111111;
    TempChart[0][199] = 0x222222;
    TempChart[1439][199] = 0x333333;
    TempFrame[1][0] = 0x444444;
    TempFrame[0][219] = 0x555555;
    for (auto [c, r] : {std::pair{0, 200}, {1, -1}, {1440, 0}, {-1, 0}, {1440, 199}}) {
        SetChartPixel(c, r, 0);
        BlendChartPixel(c, r, 0, 1);
    }
    FillBelow(-1, 0, 0xFF000000);
    FillBelow(1440, 0, 0xFF000000);
    for (auto [x, y] : {std::pair{0, 220}, {1460, 0}, {-1, 219}, {1, -1}})
        BlendFramePixel(x, y, 0, 1);
    EXPECT_EQ(TempChart[1][0], 0x111111u);
    EXPECT_EQ(TempChart[0][199], 0x222222u);
    EXPECT_EQ(TempChart[1439][199], 0x333333u);
    EXPECT_EQ(TempFrame[1][0], 0x444444u);
    EXPECT_EQ(TempFrame[0][219], 0x555555u);
}

TEST(SetChartPixel, StoresTheColourWordAsItIs) {
    SetChartPixel(5, 6, kSeries1Colour);
    EXPECT_EQ(TempChart[5][6], kSeries1Colour);
}

}  // namespace
