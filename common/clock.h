#pragma once

#include <cstdint>
#include <ctime>

// The build asks for a 64-bit time_t (CMakeLists.txt): with 32 bits every
// clock reading after 2038-01-19 03:14:07 UTC would wrap.
static_assert(sizeof(std::time_t) == 8, "time_t must have 64 bits: build with -D_TIME_BITS=64");

namespace common {

// Whole seconds of the time of day since 1970-01-01 00:00:00 UTC, as the
// logs hold them: a signed 64-bit count.
std::int64_t EpochSeconds();

}  // namespace common
