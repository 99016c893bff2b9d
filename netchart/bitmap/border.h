#pragma once

// The border both charts' pictures share: 10 pixels of the border colour
// fading inward from each edge, rounded off in the corner squares.
namespace bitmap {

// Returned by EdgeWeight away from the 20 pixels next to either end.
inline constexpr double kOffEdge = -10.0;

// 1 at the outermost pixel of a side of n pixels, falling by 0.1 a pixel to
// 0 at the eleventh and -0.9 at the twentieth; kOffEdge further in.
double EdgeWeight(int p, int n);

// The border's weight at a pixel from its two edge weights.
double BorderShade(double ex, double ey);

}  // namespace bitmap
