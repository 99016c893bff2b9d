#include "netchart/bitmap/border.h"

#include <algorithm>
#include <cmath>

namespace bitmap {

double EdgeWeight(int p, int n) {
    if (p < 20) return (10.0 - p) / 10.0;
    if (p >= n - 20) return (10.0 - (n - 1 - p)) / 10.0;
    return kOffEdge;
}

double BorderShade(double ex, double ey) {
    // An edge weight counts as near above -5: within the 20-pixel band.
    bool near_x = ex > -5;
    bool near_y = ey > -5;
    if (!near_x && !near_y) return 0;
    if (!near_x) return std::max(ey, 0.0);
    if (!near_y) return std::max(ex, 0.0);
    double a = std::max(ex + 0.2, 0.0);
    double b = std::max(ey + 0.2, 0.0);
    return std::min(1.0, 0.8 * std::sqrt(a * a + b * b));
}

}  // namespace bitmap
