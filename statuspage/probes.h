#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file.h"

namespace statuspage {

// The values one collection run gathers: each probe sets its own, and
// WriteCollected reads them all into the collected-values file.
extern std::string SetiState;
extern double SetiProgress;
extern std::int32_t SetiUnits;
// The report's "RX bytes" line as it stands; without one, today's "RX
// packets" and "TX packets" lines, trimmed and joined by two blanks.
extern std::string NetLine;
extern std::string UptimeText;
extern double UptimeTotal;
extern double UptimeIdle;
// Sensor readings are the digits of the tool's report, which may be longer
// than any fixed width; they are kept whole (saturating far beyond 32 bits).
extern std::int64_t Temperature1;
extern std::int64_t Temperature2;
extern std::int64_t Temperature3;
extern std::int64_t CpuRpm;

// The first line of the file that holds the key; empty when none does.
std::string FindLine(const std::string& path, std::string_view key);
// The first line of the file that `wanted` accepts; empty when none is.
std::string FindLineWhere(const std::string& path,
                          const std::function<bool(std::string_view)>& wanted);
// For each test, the first line of the open file that it accepts (empty
// when none is), all in one pass; the file is then closed. A capture is
// read so, once, so that all its values come from the same capture.
using LineTest = std::function<bool(std::string_view)>;
std::vector<std::string> FindLines(common::File& file, const std::vector<LineTest>& tests);
// The first run of decimal digits in the text; -1 without any digit.
std::int64_t FirstNumber(std::string_view text);
bool ProcessRunning(std::string_view name);
std::string TwoDigits(std::int64_t n);

// "01d 02h 03m 04s." from seconds since boot.
std::string FormatUptime(double seconds);

void ProbeSeti();
void ProbeNet();
void ProbeUptime();
void ProbeSensors();
// The scan of a captured sensors report: sets Temperature1..3 and CpuRpm.
void ReadSensorsCapture(const std::string& path);
void ReadSensorsCapture(common::File& capture);
void CollectStatus();

}  // namespace statuspage
