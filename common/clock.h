#pragma once

#include <cstdint>

namespace common {

// Whole seconds of the time of day since 1970-01-01 00:00:00 UTC, as the
// logs hold them: a signed 32-bit count.
std::int32_t EpochSeconds();

}  // namespace common
