/*
 * Turns sampled byte counters into per-column traffic and then into pixel heights, all in
 * ColumnTraffic. The counts come first, the caller stores their peak in PeakTraffic, and only then
 * can the scaling run, once, as it overwrites the counts it reads.
 */
#include "netchart/columns.h"

#include <algorithm>
#include <cmath>

#include "netchart/traffic.h"

namespace netchart {

ColumnPair ColumnTraffic[kColumns];
ColumnMark ColumnMarks[kColumns];
std::int32_t PeakTraffic = 1;

namespace {

std::int32_t ScaleCount(std::int32_t count) {
    // A column without a value keeps its -1, which the series drawing takes as a gap.
    if (count < 0) return count;
    // Half the peak gives 59.5 and so 60, the even neighbour.
    double height = std::nearbyint(static_cast<double>(count) / PeakTraffic * kTopLevel);
    return static_cast<std::int32_t>(height);
}

// Two accepted counters may lie at opposite ends of 32 bits. A difference
// beyond them is beyond every cap, or below 1, as well: it is taken to the
// nearest 32-bit value, and LimitTraffic caps it as any other.
std::int32_t Difference(std::int32_t now, std::int32_t before) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{now} - before, INT32_MIN, INT32_MAX));
}

}  // namespace

void LimitTraffic(std::int32_t& count, std::int32_t cap) {
    if (count > cap) count = cap;
    if (count <= 0) count = 1;
}

void CountTrafficColumns(std::int32_t now) {
    const std::int32_t s = TrafficColumnSeconds;
    // For 60-second columns the caps are 60,000,000 and 7,680,000 bytes.
    const std::int32_t rx_cap = Checked32(std::int64_t{s} * kRxCapPerSecond, "receive cap");
    const std::int32_t tx_cap = Checked32(std::int64_t{s} * kTxCapPerSecond, "transmit cap");
    for (int c = 0; c < kColumns; ++c) {
        // With 60-second columns, column 0 stands for now - 36000 and column 599 for now - 60.
        const std::int64_t moment = now + std::int64_t{c - kColumns} * s;
        std::int32_t i1 = FindTrafficSample(moment);
        ColumnPair& pair = ColumnTraffic[c];
        if (i1 < 0) {
            pair = {-1, -1};
            ColumnMarks[c] = i1 == LinkDownSample ? ColumnMark::LinkDown : ColumnMark::NoData;
            continue;
        }
        ColumnMarks[c] = ColumnMark::Value;
        std::int32_t i2 = FindTrafficSample(moment - s);
        if (i2 < 0) {
            // Nothing to subtract from: the column is drawn at height 0 instead of leaving a gap,
            // and skips the 1-byte minimum.
            pair = {0, 0};
            continue;
        }
        const TrafficSample now_sample = TrafficSampleAt(i1);
        const TrafficSample before = TrafficSampleAt(i2);
        pair.Receive = Difference(now_sample.RxBytes, before.RxBytes);
        pair.Transmit = Difference(now_sample.TxBytes, before.TxBytes);
        LimitTraffic(pair.Receive, rx_cap);
        LimitTraffic(pair.Transmit, tx_cap);
    }
}

std::int32_t FindPeakTraffic() {
    std::int32_t peak = 0;
    for (const ColumnPair& pair : ColumnTraffic) {
        if (pair.Receive > peak) peak = pair.Receive;
        if (pair.Transmit > peak) peak = pair.Transmit;
    }
    // With no counts at all, this 1 keeps ScaleCount from dividing by zero.
    return peak == 0 ? 1 : peak;
}

void ScaleTrafficColumns() {
    for (ColumnPair& pair : ColumnTraffic) {
        pair.Receive = ScaleCount(pair.Receive);
        pair.Transmit = ScaleCount(pair.Transmit);
    }
}

}  // namespace netchart
