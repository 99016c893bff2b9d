#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file.h"
#include "netchart/trafficline.h"

// What the exporter takes from the two logs: the lines it counts, the newest
// of each log, and each log's history under the keeping rules.
namespace mxexport {

using TrafficReading = netchart::TrafficSample;

struct TemperatureReading {
    std::int32_t Stamp;
    std::array<std::int32_t, 3> Temps;  // cpu, board, temp3; -1: not read

    friend bool operator==(const TemperatureReading&, const TemperatureReading&) = default;
};

inline constexpr std::int32_t kFailedReading = -1;

// A traffic line counts when netchart's line check accepts it.
bool ReadTrafficLine(std::string_view line, TrafficReading& reading);
// A temperature line counts by tempchart's rules, each reading also -1.
bool ReadTemperatureLine(std::string_view line, TemperatureReading& reading);

// The link's counters, when the line has them: both counts, neither -1 (the
// sampler writes the pair -1 -1 for a link that was down).
inline bool HasCounts(const TrafficReading& r) {
    return r.RxBytes >= 0 && r.TxBytes >= 0;
}

// The keeping rules of a history, one line at a time in log order: a line
// stamped like the last kept one replaces it (the later wins), one stamped
// earlier (a clock set back) is left out, any other is kept.
template <class Reading>
void Keep(std::vector<Reading>& kept, const Reading& line) {
    if (!kept.empty() && line.Stamp <= kept.back().Stamp) {
        if (line.Stamp == kept.back().Stamp) kept.back() = line;
        return;
    }
    kept.push_back(line);
}

struct Newest {
    std::optional<TrafficReading> traffic;  // none: no log, or no line counts
    std::optional<TemperatureReading> temperature;
};

struct History {
    std::vector<TrafficReading> traffic;  // empty: no log, or no line counts
    std::vector<TemperatureReading> temperature;
};

// The newest counted line of each log, found from its end (see
// FindNewestLine): the time does not grow with the log.
Newest LoadNewest();
// Both logs whole, under the keeping rules.
History LoadHistory();

// The newest line of the open log, read backward from its end in blocks of
// `block` bytes (common::BackwardReader), for which `accept` is true; false
// when none is. Lines end at LF, CR or CR LF and count with their first 255
// characters, as a forward reading (common::LineReader) gives them; a last
// line without its end does not count.
bool FindNewestLine(common::File& log, const std::function<bool(std::string_view)>& accept,
                    std::size_t block = 1 << 16);

}  // namespace mxexport
