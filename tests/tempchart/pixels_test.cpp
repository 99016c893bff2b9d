#include "tempchart/pixels.h"

#include <gtest/gtest.h>

#include <cmath>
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
        FillBelow(7, 164, c.colour);
        EXPECT_EQ(TempChart[7][163], c.under);
        EXPECT_EQ(Rgb(TempChart[7][164]), c.result);
        EXPECT_EQ(TempChart[7][199], TempChart[7][164]);
        // One pixel at a time gives the same.
        TempChart[8][0] = c.under;
        BlendChartPixel(8, 0, c.colour, (c.colour >> 24) / 255.0);
        EXPECT_EQ(TempChart[8][0], TempChart[7][164]);
    }
    TempChart[7][199] = 0x123456;
    FillBelow(7, 200, kNoSampleBand);
    EXPECT_EQ(TempChart[7][199], 0x123456u);
}

TEST(BlendChartPixel, LimitsTheWeightAndIgnoresOutsidePixels) {
    TempChart[3][3] = 0x06102030;
    BlendChartPixel(3, 3, 0x06405060, 1.5);
    EXPECT_EQ(TempChart[3][3], 0x405060u);
    TempChart[3][3] = 0x06102030;
    BlendChartPixel(3, 3, 0x06405060, -0.5);
    EXPECT_EQ(TempChart[3][3], 0x102030u);  // kept, its opacity dropped

    TempChart[1][0] = 0x111111;
    TempChart[0][199] = 0x222222;
    TempChart[1439][199] = 0x333333;
    for (auto [c, r] : {std::pair{0, 200}, {1, -1}, {1440, 0}, {-1, 0}}) {
        SetChartPixel(static_cast<std::int16_t>(c), static_cast<std::int16_t>(r), 0);
        BlendChartPixel(static_cast<std::int16_t>(c), static_cast<std::int16_t>(r), 0, 1);
    }
    EXPECT_EQ(TempChart[1][0], 0x111111u);
    EXPECT_EQ(TempChart[0][199], 0x222222u);
    EXPECT_EQ(TempChart[1439][199], 0x333333u);

    TempFrame[1][0] = 0x444444;
    BlendFramePixel(0, 220, 0, 1);
    BlendFramePixel(1460, 0, 0, 1);
    EXPECT_EQ(TempFrame[1][0], 0x444444u);
}

TEST(SetChartPixel, StoresTheColourWordAsItIs) {
    SetChartPixel(5, 6, kSeries1Colour);
    EXPECT_EQ(TempChart[5][6], kSeries1Colour);
}

TEST(EdgeWeight, FallsFromOneAtTheEdgeWithinTwentyPixels) {
    const std::pair<int, double> cases[] = {{0, 1.0},    {9, 0.1},      {10, 0.0},    {19, -0.9},
                                            {20, -10.0}, {1439, -10.0}, {1440, -0.9}, {1449, 0.0},
                                            {1450, 0.1}, {1459, 1.0}};
    for (auto [p, w] : cases)
        EXPECT_DOUBLE_EQ(EdgeWeight(p, 1460), w) << p;
    EXPECT_DOUBLE_EQ(EdgeWeight(219, 220), 1.0);
    EXPECT_DOUBLE_EQ(EdgeWeight(199, 220), -10.0);
    EXPECT_DOUBLE_EQ(EdgeWeight(200, 220), -0.9);
}

TEST(BorderShade, SidesFadeLinearlyCornersByDistance) {
    EXPECT_EQ(BorderShade(-10, -10), 0.0);
    EXPECT_EQ(BorderShade(-10, 0.5), 0.5);
    EXPECT_EQ(BorderShade(0.7, -10), 0.7);
    EXPECT_EQ(BorderShade(-10, -0.3), 0.0);
    EXPECT_EQ(BorderShade(1, 1), 1.0);
    EXPECT_DOUBLE_EQ(BorderShade(0, 0), 0.8 * std::sqrt(0.08));
    EXPECT_DOUBLE_EQ(BorderShade(-0.5, 0), 0.8 * 0.2);
    EXPECT_EQ(BorderShade(-0.5, -0.5), 0.0);
}

}  // namespace
