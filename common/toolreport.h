#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file.h"

// The scans of the tools' captured reports that statuspage and mxalert
// share: the same report gives both programs the same readings.
namespace common {

using LineTest = std::function<bool(std::string_view)>;

// A test for a line that holds `key` anywhere.
LineTest Holding(std::string_view key);

// For each test, the first line of the open file that it accepts (empty
// when none is), all in one pass; the file is then closed. A capture is
// read so, once, so that all its values come from the same capture.
std::vector<std::string> FindLines(File& file, const std::vector<LineTest>& tests);

// The first run of decimal digits in the text; -1 without any digit.
std::int64_t FirstNumber(std::string_view text);

// A sensors report's readings, whole (the digits may be longer than any
// fixed width; they saturate far beyond 32 bits); -1 where its line is
// missing.
struct SensorsReport {
    std::int64_t cpu = -1;    // "CPU Temp:"
    std::int64_t board = -1;  // "M/B Temp:"
    std::int64_t temp3 = -1;  // "temp3:", after the label's own 3
    std::int64_t fan = -1;    // "CPU Fan", rpm
};
SensorsReport ScanSensorsReport(File& capture);

// Whether a line of a process list ("ps -A") holds the name.
bool ListsProcess(File& capture, std::string_view name);

}  // namespace common
