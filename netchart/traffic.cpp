#include "netchart/traffic.h"

#include <cerrno>
#include <string>

#include "common/fail.h"
#include "common/file.h"
#include "netchart/paths.h"

namespace netchart {

std::int16_t ChartMode = -1;
std::int32_t TrafficColumnMinutes = 1;
std::int32_t TrafficColumnSeconds = 60;

namespace {

// The sample's index, or LinkDownSample when it records a failed reading.
std::int32_t UnlessLinkDown(std::int32_t i) {
    return TrafficSampleAt(i).RxBytes == -1 ? LinkDownSample : i;
}

// The column width is held in 32 bits: a value beyond them ends the run
// (EOVERFLOW). The log's values never reach it: the lookup, the column
// moments, the caps and the counter differences are computed in 64 bits.
std::int32_t Checked32(std::int64_t value, std::string_view what) {
    if (value < INT32_MIN || value > INT32_MAX) common::IoFail(EOVERFLOW, what, paths::kLog);
    return static_cast<std::int32_t>(value);
}

}  // namespace

bool LoadTrafficLog() {
    if (!common::LogExistsOrSayMissing(paths::kLog)) return false;
    // The table keeps the log open until the run ends, to read the
    // counters of the samples the chart looks up.
    common::File log = common::File::OpenRead(paths::kLog);
    ReadTrafficSamples(log);
    return true;
}

void SettleChartMode(int argc, const char* const* argv) {
    if (argc - 1 != 1) {
        ChartMode = 1;
    } else if (std::string_view(argv[1]) == "1") {
        ChartMode = 1;
    } else if (std::string_view(argv[1]) == "2") {
        ChartMode = 2;
    }
    if (ChartMode == 1) SetTrafficColumnMinutes(1);
    if (ChartMode == 2) SetTrafficColumnMinutes(15);
}

void SetTrafficColumnMinutes(std::int32_t minutes) {
    TrafficColumnSeconds = Checked32(std::int64_t{minutes} * 60, "column width");
    TrafficColumnMinutes = minutes;
}

std::int32_t FindTrafficSample(std::int64_t moment) {
    if (TrafficSampleCount == 0) return NoSampleNear;
    const auto s = static_cast<std::uint64_t>(TrafficColumnSeconds);
    const std::int32_t last = TrafficSampleCount - 1;
    const logs::Number first_stamp = TrafficStampAt(0);
    const logs::Number last_stamp = TrafficStampAt(last);
    // Wide: a stamp and a moment may lie at opposite ends of 64 bits.
    if ((moment < first_stamp && logs::Distance(moment, first_stamp) > s) ||
        (moment > last_stamp && logs::Distance(moment, last_stamp) > s))
        return NoSampleNear;
    if (moment < first_stamp) return UnlessLinkDown(0);
    if (last_stamp < moment) return UnlessLinkDown(last);

    std::int32_t lo = 0;
    std::int32_t hi = last;
    while (hi - lo > 1) {
        std::int32_t mid = (lo + hi) / 2;
        if (TrafficStampAt(mid) > moment)
            hi = mid;
        else
            lo = mid;
    }
    const std::uint64_t to_hi = logs::Distance(moment, TrafficStampAt(hi));
    const std::uint64_t to_lo = logs::Distance(moment, TrafficStampAt(lo));
    std::int32_t nearest = to_hi <= to_lo ? hi : lo;  // a tie goes to the later sample
    if ((nearest == hi ? to_hi : to_lo) > s) return NoSampleNear;
    return UnlessLinkDown(nearest);
}

}  // namespace netchart
