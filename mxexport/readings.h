#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file.h"
#include "common/logs/traffic.h"

// What the exporter takes from the two logs: the lines it counts, the newest
// of each log, and each log's history under the keeping rules.
namespace mxexport {

using TrafficReading = logs::TrafficSample;

struct TemperatureReading {
    logs::Number Stamp;
    std::array<logs::Number, 3> Temps;  // cpu, board, temp3; -1: not read

    friend bool operator==(const TemperatureReading&, const TemperatureReading&) = default;
};

inline constexpr logs::Number kFailedReading = -1;

// A traffic line counts when the traffic log's line check accepts it.
bool ReadTrafficLine(std::string_view line, TrafficReading& reading);
// A temperature line counts by the chart's rules, each reading also -1.
bool ReadTemperatureLine(std::string_view line, TemperatureReading& reading);

// The keeping rules of a history: of the counted lines in log order, the
// longest run whose stamps strictly rise, so that a line stamped a year
// ahead or a year behind costs that one sample, not the history after it.
// Of lines with one stamp the later is kept. Of runs of equal length, the
// one whose lines lie latest in the log: its last line is the latest that
// ends a longest run, and each line before it the latest earlier line that
// ends a run one shorter. After a clock is set, the stamps it gives are
// taken for the right ones. O(n log n): the latest line that ends a run of
// each length, searched by stamp, and each line's link to the line before it.
// The lines not kept are taken out of `lines`, which keeps its order.
template <class Index, class Reading>
void KeepRisingRun(std::vector<Reading>& lines) {
    const auto none = static_cast<Index>(-1);
    std::vector<Index> ends;  // ends[k]: the latest line that ends a run of k + 1
    std::vector<Index> before(lines.size(), none);
    auto earlier = [&](Index end, logs::Number stamp) { return lines[end].Stamp < stamp; };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const logs::Number stamp = lines[i].Stamp;
        // A line stamped after the last, as nearly every line is, extends
        // the longest run without a search.
        const auto at = !ends.empty() && earlier(ends.back(), stamp)
                            ? ends.end()
                            : std::lower_bound(ends.begin(), ends.end(), stamp, earlier);
        if (at != ends.begin()) before[i] = at[-1];
        if (at == ends.end())
            ends.push_back(static_cast<Index>(i));
        else
            *at = static_cast<Index>(i);  // an equal stamp too: the later line
    }
    std::vector<bool> kept(lines.size());
    for (Index line = ends.empty() ? none : ends.back(); line != none; line = before[line])
        kept[line] = true;
    std::size_t to = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (kept[i]) lines[to++] = lines[i];
    lines.resize(to);
}

// The same, with indices of half the size where the lines are fewer than
// 2^32, as nearly every log's are.
template <class Reading>
void KeepRisingRun(std::vector<Reading>& lines) {
    if (lines.size() < std::numeric_limits<std::uint32_t>::max())
        KeepRisingRun<std::uint32_t>(lines);
    else
        KeepRisingRun<std::size_t>(lines);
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
// logs::FindNewestLine): the time does not grow with the log.
Newest LoadNewest();
// Both logs whole, under the keeping rules.
History LoadHistory();

}  // namespace mxexport
