#pragma once

#include <cstdint>
#include <string_view>

#include "common/file.h"
#include "common/logs/temperature.h"

namespace tempsampler {

// The three readings of one sample (see logs::Long3). A reading is 0..99,
// or -1 when none was found.
using logs::Long3;

// The first pair of adjacent decimal digits anywhere in the line, as a
// two-digit number; -1 when there is none.
std::int32_t TwoDigitValue(std::string_view line);

// Picks the three readings out of the report the run captured itself (see
// common::CaptureCommand), read from where it stands, and closes it. Every
// line that starts with a prefix assigns its reading, so the last such line
// decides, even when it holds no digit pair.
Long3 ReadSensors(common::File& report);

}  // namespace tempsampler
