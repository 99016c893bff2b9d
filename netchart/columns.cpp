#include "netchart/columns.h"

#include <cmath>

#include "netchart/pixels.h"
#include "netchart/traffic.h"

namespace netchart {

ColumnPair ColumnTraffic[kColumns];
ColumnMark ColumnMarks[kColumns];
std::int32_t PeakTraffic = 1;

namespace {

constexpr std::int16_t kBandTop = 100;

std::int32_t ScaleCount(std::int32_t count) {
    if (count < 0) return count;
    double height = std::nearbyint(static_cast<double>(count) / PeakTraffic * kTopLevel);
    return static_cast<std::int32_t>(height);
}

}  // namespace

void LimitTraffic(std::int32_t& count, std::int32_t cap) {
    if (count > cap) count = cap;
    if (count <= 0) count = 1;
}

void CountTrafficColumns(std::int32_t now) {
    TrafficColumnSeconds = Checked32(std::int64_t{TrafficColumnMinutes} * 60, "column width");
    const std::int32_t s = TrafficColumnSeconds;
    const std::int32_t rx_cap = Checked32(std::int64_t{s} * kRxCapPerSecond, "receive cap");
    const std::int32_t tx_cap = Checked32(std::int64_t{s} * kTxCapPerSecond, "transmit cap");
    for (int c = 0; c < kColumns; ++c) {
        std::int32_t moment = Checked32(now + std::int64_t{c - kColumns} * s, "column moment");
        std::int32_t i1 = FindTrafficSample(moment);
        ColumnPair& pair = ColumnTraffic[c];
        if (i1 < 0) {
            pair = {-1, -1};
            bool down = i1 == LinkDownSample;
            ColumnMarks[c] = down ? ColumnMark::LinkDown : ColumnMark::NoData;
            FillBelow(c, kBandTop, down ? LinkDownColour : NoDataColour);
            continue;
        }
        ColumnMarks[c] = ColumnMark::Value;
        std::int32_t i2 = FindTrafficSample(Checked32(std::int64_t{moment} - s, "column moment"));
        if (i2 < 0) {
            pair = {0, 0};
            continue;
        }
        const TrafficSample now_sample = TrafficSampleAt(i1);
        const TrafficSample before = TrafficSampleAt(i2);
        pair.Receive =
            Checked32(std::int64_t{now_sample.RxBytes} - before.RxBytes, "receive count");
        pair.Transmit =
            Checked32(std::int64_t{now_sample.TxBytes} - before.TxBytes, "transmit count");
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
    return peak == 0 ? 1 : peak;
}

void ScaleTrafficColumns() {
    for (ColumnPair& pair : ColumnTraffic) {
        pair.Receive = ScaleCount(pair.Receive);
        pair.Transmit = ScaleCount(pair.Transmit);
    }
}

}  // namespace netchart
