#include "common/logs/readback.h"

#include "common/logs/trafficplain.h"

namespace logs {

std::vector<TrafficSample> TrafficSince(const std::string& path, Number floor, Number now) {
    PlainLineParser plain;
    // The usual lines by the quick parser, as nettotals reads them.
    const auto quick = [&](const char* at, const char* end, std::vector<TrafficSample>& taken) {
        TrafficSample s;
        for (std::size_t n; at < end && (n = plain.Parse(at, s.Stamp)) > 0; at += n) {
            PlainCounters(plain, at, s);
            taken.push_back(s);
        }
        return at;
    };
    return ReadBack<TrafficSample>(
        path, static_cast<std::size_t>(std::clamp<Number>((now - floor) / 60, 0, 1 << 20)), quick,
        [](std::string_view line, TrafficSample& s) { return ParseTrafficLine(line, s); },
        // The first bytes after the floor are counted from the good line before it.
        [&](const TrafficSample& s) { return HasCounts(s) && s.Stamp < floor; });
}

}  // namespace logs
