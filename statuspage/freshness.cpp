#include "statuspage/freshness.h"

#include <sys/utsname.h>

#include <ctime>
#include <limits>

#include "common/clock.h"
#include "common/digits.h"
#include "common/shortstring.h"
#include "statuspage/logend.h"
#include "statuspage/paths.h"

namespace statuspage {

std::string UpdatedText;
std::string HostName;
std::int64_t NetAge = -1;
std::int64_t TempAge = -1;
std::string Freshness = "stale";
std::int64_t ProbedAt = 0;

std::optional<std::int64_t> LineStamp(std::string_view line) {
    std::string_view field = line.substr(0, line.find(' '));
    // Room below the 64-bit limit for any 32-bit moment to be taken from it.
    constexpr std::uint64_t kLimit =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) - (1ull << 32);
    common::DigitRun run = common::ReadDigits(field, kLimit);
    // The digits must fill the field: "12x" stops after two of three characters and "-5" starts
    // with none, so both are refused.
    if (run.length == 0 || run.length != field.size() || run.over) return std::nullopt;
    return static_cast<std::int64_t>(run.value);
}

std::int64_t LogAge(const std::string& log, std::int64_t now) {
    std::optional<std::string> line = LastEndedLine(log);
    if (!line) return -1;
    std::optional<std::int64_t> stamp = LineStamp(*line);
    if (!stamp) return -1;
    // Only a clock far before 1970 could take the age past 64 bits.
    std::int64_t age;
    if (__builtin_sub_overflow(now, *stamp, &age)) return -1;
    return age;
}

std::string FreshnessOf(std::int64_t net_age, std::int64_t temp_age) {
    auto fresh = [](std::int64_t age) { return age >= 0 && age <= kFreshSeconds; };
    return fresh(net_age) && fresh(temp_age) ? "fresh" : "stale";
}

std::string UtcText(std::int64_t moment) {
    const std::time_t t = moment;
    std::tm tm{};
    char text[64];
    if (::gmtime_r(&t, &tm) == nullptr ||
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm) == 0)
        return "";
    return text;
}

namespace {

// The machine's name as uname gives it, kept to one line.
std::string NodeName() {
    struct utsname names;
    if (::uname(&names) != 0) return "";
    std::string name = common::ShortString(names.nodename);
    // A line end would split the record in the collected-values file.
    for (char& c : name) {
        if (c == '\n' || c == '\r') c = '?';
    }
    return name;
}

}  // namespace

void ProbeFreshness() {
    const std::int64_t now = common::EpochSeconds();
    ProbedAt = now;
    UpdatedText = UtcText(now);
    HostName = NodeName();
    NetAge = LogAge(paths::kNetLog, now);
    TempAge = LogAge(paths::kTempLog, now);
    Freshness = FreshnessOf(NetAge, TempAge);
}

}  // namespace statuspage
