#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

// The traffic log, netst.log: a line a netsampler run, "stamp rx tx" (epoch
// seconds, the receive and transmit byte counters of the link, -1 -1 for a
// run that found no reading), read by netchart, mxexport and the page's ages.
namespace logs {

// A stamp or counter of a log line, -2^63 to 2^63 - 1: stamps past 2038 and
// a link's 64-bit byte counters whole. Every field of a log is read and
// written as this, in one place.
using Number = std::int64_t;

struct TrafficSample {
    Number Stamp;
    Number RxBytes;  // -1: the sampler found no reading
    Number TxBytes;

    friend bool operator==(const TrafficSample&, const TrafficSample&) = default;
};

// A good line: both counters read (the sampler writes -1 -1 for a link that
// was down).
inline bool HasCounts(const TrafficSample& s) { return s.RxBytes >= 0 && s.TxBytes >= 0; }

// How far apart two Numbers lie, which may be past 2^63 - 1 (a stamp and
// a moment at opposite ends of the range): unsigned, so nothing wraps.
constexpr std::uint64_t Distance(Number a, Number b) {
    return a < b ? static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a)
                 : static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b);
}

// now - before, taken to the nearest Number where it lies beyond them: a
// difference that large is beyond every cap, or below 1, either way.
constexpr Number Difference(Number now, Number before) {
    Number difference;
    if (!__builtin_sub_overflow(now, before, &difference)) return difference;
    return now < before ? std::numeric_limits<Number>::min() : std::numeric_limits<Number>::max();
}

// '-'? digit+ at the front of `text`, within what a Number holds; the digits
// taken are removed from `text`. False, leaving `out` alone, for anything
// else.
bool ReadNumber(std::string_view& text, Number& out);

// Three integers separated by single spaces, more spaces allowed only before
// the third; anything else leaves the line out. May leave partial values in
// `sample` when it refuses the line.
bool ParseTrafficLine(std::string_view line, TrafficSample& sample);

// The line a sampler appends, without its line feed: shortest decimals,
// single spaces.
std::string TrafficLogLine(Number stamp, Number rx_bytes, Number tx_bytes);

}  // namespace logs
