#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/settings.h"
#include "common/toolreport.h"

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
// The first run of decimal digits in the text; -1 without any digit
// (common/toolreport.h, shared with mxalert).
using common::FirstNumber;
std::string TwoDigits(std::int64_t n);

// "01d 02h 03m 04s." from seconds since boot.
std::string FormatUptime(double seconds);

// The scan of a captured sensors report: sets Temperature1..3 and CpuRpm.
void ReadSensorsCapture(const std::string& path);
// The owner's settings as the probes use them: the interface whose report
// ProbeNet takes, and the settings' problems, "<file>:<line>: <what>" joined
// by "; " (empty when there is none), which the page shows.
extern std::string Interface;
extern std::string SettingsProblems;
// The whole of them, for the glance (statuspage/glance.h).
extern common::Settings OwnerSettings;
// Reads the settings file into the three values above.
void ReadSettings();
// Runs each probe of the machine, setting the values above.
void CollectStatus();

}  // namespace statuspage
