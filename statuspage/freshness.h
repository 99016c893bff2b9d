#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The values that tell how fresh the page is: when it was made, on which
// machine, and how old the samplers' newest lines are then.
namespace statuspage {

// Set by ProbeFreshness, from one reading of the clock.
extern std::string UpdatedText;  // "2026-12-24 16:48:40 UTC"
extern std::string HostName;
extern std::int64_t NetAge;    // seconds, or -1
extern std::int64_t TempAge;   // seconds, or -1
extern std::string Freshness;  // "fresh" or "stale"
extern std::int64_t ProbedAt;  // the clock's reading, epoch seconds

// A sampler runs every minute; three minutes leave room for a late run.
inline constexpr std::int64_t kFreshSeconds = 180;

// The line's first field (the text before its first blank) when it is a
// whole run of digits: the stamp of a sample, whatever the rest holds. No
// value for any other first field, or one too large for an age to be taken.
std::optional<std::int64_t> LineStamp(std::string_view line);
// Seconds from the stamp of the log's last ended line to `now`; negative for
// a stamp in the future; -1 when the log is missing or unreadable, holds no
// ended line near its end (see LastEndedLine), or that line has no stamp.
std::int64_t LogAge(const std::string& log, std::int64_t now);
// "fresh" when both ages lie within 0 to kFreshSeconds, else "stale".
std::string FreshnessOf(std::int64_t net_age, std::int64_t temp_age);
// "YYYY-MM-DD HH:MM:SS UTC".
std::string UtcText(std::int64_t moment);

// Reads the clock once and sets the values above. Never ends the run: a log
// that is missing, odd or unreadable only gives -1 and "stale".
void ProbeFreshness();

}  // namespace statuspage
