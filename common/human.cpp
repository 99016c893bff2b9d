#include "common/human.h"

#include <cstdio>

namespace common {

std::string HumanBytes(std::uint64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " B";
    static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    long double value = static_cast<long double>(bytes) / 1024;
    int unit = 0;
    // 1023.95 and up would print as 1024.0 of the smaller unit.
    while (value >= 1023.95L && unit < 5) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1Lf %s", value, kUnits[unit]);
    return text;
}

std::string Percent(std::uint64_t part, std::int64_t whole) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1Lf%%",
                  whole > 0
                      ? 100.0L * static_cast<long double>(part) / static_cast<long double>(whole)
                      : 0.0L);
    return text;
}

}  // namespace common
