#pragma once

#include <cstdint>

#include "common/logs/traffic.h"

// The traffic chart's columns, one rule for netchart, which draws them, and
// the page, which names the busiest of them: 600 columns, the last ending
// one column width before the moment of the run; a column counts the bytes
// between the sample nearest its start and the one nearest its end.
namespace logs {

inline constexpr int kTrafficColumns = 600;
// What NearestTrafficSample gives instead of an index.
inline constexpr std::int32_t kLinkDownSample = -1;
inline constexpr std::int32_t kNoSampleNear = -2;

// The moment column c (0 to 599) ends at, for a chart made at `now`.
constexpr Number TrafficColumnEnd(Number now, int c, std::int32_t seconds) {
    return now + Number{c - kTrafficColumns} * seconds;
}

// At most `cap`; a count that went down or did not move counts 1 byte.
constexpr void LimitTraffic(std::int64_t& count, std::int64_t cap) {
    if (count > cap) count = cap;
    if (count <= 0) count = 1;
}

// A column's count from the counters at its end and its start, capped at
// what the link carries in its seconds (computed wide: any width holds).
constexpr std::int64_t TrafficColumnCount(Number at_end, Number at_start, std::int64_t rate,
                                          std::int32_t seconds) {
    // Two accepted counters may lie at opposite ends of 64 bits: a
    // difference beyond them is beyond every cap, or below 1, as well.
    std::int64_t count = Difference(at_end, at_start);
    std::int64_t cap;
    if (__builtin_mul_overflow(rate, std::int64_t{seconds}, &cap)) cap = INT64_MAX;
    LimitTraffic(count, cap);
    return count;
}

// The index of the sample nearest `moment` among `count` samples in log
// order (`stamp_at(i)` their stamps, `down_at(i)` whether one records a
// failed reading): kLinkDownSample for such a sample, kNoSampleNear when
// none lies within `width` seconds (always, for no samples). A tie goes to
// the later sample. Any moment and any stamps give an answer: the
// arithmetic is 64-bit.
template <class StampAt, class DownAt>
std::int32_t NearestTrafficSample(std::int32_t count, const StampAt& stamp_at,
                                  const DownAt& down_at, Number moment, std::uint64_t width) {
    if (count == 0) return kNoSampleNear;
    const auto unless_down = [&](std::int32_t i) { return down_at(i) ? kLinkDownSample : i; };
    const std::int32_t last = count - 1;
    const Number first_stamp = stamp_at(0);
    const Number last_stamp = stamp_at(last);
    // Wide: a stamp and a moment may lie at opposite ends of 64 bits.
    if ((moment < first_stamp && Distance(moment, first_stamp) > width) ||
        (moment > last_stamp && Distance(moment, last_stamp) > width))
        return kNoSampleNear;
    if (moment < first_stamp) return unless_down(0);
    if (last_stamp < moment) return unless_down(last);

    std::int32_t lo = 0;
    std::int32_t hi = last;
    while (hi - lo > 1) {
        std::int32_t mid = (lo + hi) / 2;
        if (stamp_at(mid) > moment)
            hi = mid;
        else
            lo = mid;
    }
    const std::uint64_t to_hi = Distance(moment, stamp_at(hi));
    const std::uint64_t to_lo = Distance(moment, stamp_at(lo));
    std::int32_t nearest = to_hi <= to_lo ? hi : lo;
    if ((nearest == hi ? to_hi : to_lo) > width) return kNoSampleNear;
    return unless_down(nearest);
}

}  // namespace logs
