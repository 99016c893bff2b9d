#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/file.h"

namespace tempsampler {

// The three readings of one sample: the "CPU" line, the "M/B" line, the
// "temp3" line. A reading is 0..99, or -1 when none was found.
using Long3 = std::array<std::int32_t, 3>;

// The first pair of adjacent decimal digits anywhere in the line, as a
// two-digit number; -1 when there is none.
std::int32_t TwoDigitValue(std::string_view line);

// Picks the three readings out of the report the run captured itself (see
// common::CaptureCommand), read from where it stands, and closes it. Every
// line that starts with a prefix assigns its reading, so the last such line
// decides, even when it holds no digit pair.
Long3 ReadSensors(common::File& report);

// The three readings of a report file, by the rule above; all -1 when there
// is no such file.
Long3 ReadSensorsReport(const std::string& path);

// One temperature log line without its line feed: stamp, then the three
// readings in their order.
std::string TemperatureLogLine(std::int32_t stamp, const Long3& temps);

}  // namespace tempsampler
