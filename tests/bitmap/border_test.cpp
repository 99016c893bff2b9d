/*
 * Pins the border shading with tables of worked values. EdgeWeight is checked first, on positions
 * along a side of either chart's picture; BorderShade is then checked on pairs of such weights,
 * one for each direction, with -10 standing for no edge near.
 */
#include "netchart/bitmap/border.h"

#include <gtest/gtest.h>

namespace {

using bitmap::BorderShade;
using bitmap::EdgeWeight;

struct EdgeCase {
    int p;
    int n;
    double weight;
};

// The weight is 1 - d / 10 for a distance d below 20 from the nearer edge. Position 600 of 620 is
// 19 from the last pixel, 619, giving -0.9; 599 is 20 away, giving -10.
TEST(EdgeWeight, FallsFromOneAtTheEdgeWithinTwentyPixels) {
    const EdgeCase cases[] = {
        // The traffic chart's 620 by 140.
        {0, 620, 1.0},
        {5, 620, 0.5},
        {10, 620, 0.0},
        {19, 620, -0.9},
        {20, 620, -10.0},
        {599, 620, -10.0},
        {600, 620, -0.9},
        {619, 620, 1.0},
        {129, 140, 0.0},
        {139, 140, 1.0},
        // The temperature chart's 1460 by 220.
        {9, 1460, 0.1},
        {1439, 1460, -10.0},
        {1440, 1460, -0.9},
        {1449, 1460, 0.0},
        {1450, 1460, 0.1},
        {1459, 1460, 1.0},
        {199, 220, -10.0},
        {200, 220, -0.9},
        {219, 220, 1.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(EdgeWeight(c.p, c.n), c.weight) << c.p << " of " << c.n;
}

struct ShadeCase {
    double ex;
    double ey;
    double shade;
};

// In a corner, a weight below -0.2 counts as -0.2: (0, -0.9) is 0.2 away, giving 0.16.
TEST(BorderShade, SidesFadeLinearlyCornersByDistance) {
    const ShadeCase cases[] = {
        {-10, -10, 0},  // neither edge near
        {-10, 0.5, 0.5},
        {-10, -0.3, 0},  // inside the band, past the border
        {0.1, -10, 0.1},
        {0.7, -10, 0.7},
        // The corner squares: 0.8 times the distance from (-0.2, -0.2), at most 1.
        {1, 1, 1},
        {0.3, 0.3, 0.565685424949238},
        {0, 0, 0.22627416997969525},
        {0, -0.1, 0.17888543819998318},
        {-0.1, -0.1, 0.1131370849898476},
        {0, -0.9, 0.16},
        {-0.5, 0, 0.16},
        {-0.1, -0.5, 0.08},
        {-0.3, -0.9, 0},
        {-0.5, -0.5, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(BorderShade(c.ex, c.ey), c.shade, 1e-15) << c.ex << ", " << c.ey;
}

}  // namespace
