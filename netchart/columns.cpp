#include "netchart/columns.h"

#include <cmath>

#include "common/settings.h"
#include "netchart/traffic.h"

namespace netchart {

ColumnPair ColumnTraffic[kColumns];
ColumnMark ColumnMarks[kColumns];
std::int64_t PeakTraffic = 1;
std::int64_t LinkReceive = common::Settings{}.link_receive;
std::int64_t LinkTransmit = common::Settings{}.link_transmit;

namespace {

std::int64_t ScaleCount(std::int64_t count) {
    if (count < 0) return count;
    double height = std::nearbyint(static_cast<double>(count) /
                                   static_cast<double>(PeakTraffic) * kTopLevel);
    return static_cast<std::int64_t>(height);
}

}  // namespace

void CountTrafficColumns(std::int64_t now) {
    const std::int32_t s = TrafficColumnSeconds;
    for (int c = 0; c < kColumns; ++c) {
        const std::int64_t moment = logs::TrafficColumnEnd(now, c, s);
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
            pair = {0, 0};
            continue;
        }
        const TrafficSample now_sample = TrafficSampleAt(i1);
        const TrafficSample before = TrafficSampleAt(i2);
        pair.Receive = logs::TrafficColumnCount(now_sample.RxBytes, before.RxBytes, LinkReceive, s);
        pair.Transmit =
            logs::TrafficColumnCount(now_sample.TxBytes, before.TxBytes, LinkTransmit, s);
    }
}

std::int64_t FindPeakTraffic() {
    std::int64_t peak = 0;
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
