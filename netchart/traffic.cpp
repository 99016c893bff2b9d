#include "netchart/traffic.h"

#include <cerrno>
#include <string>

#include "common/fail.h"
#include "common/file.h"
#include "common/logs/columns.h"
#include "netchart/paths.h"

namespace netchart {

std::int16_t ChartMode = -1;
std::int32_t TrafficColumnMinutes = 1;
std::int32_t TrafficColumnSeconds = 60;

namespace {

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
    return logs::NearestTrafficSample(
        TrafficSampleCount, TrafficStampAt,
        [](std::int32_t i) { return TrafficSampleAt(i).RxBytes == -1; }, moment,
        static_cast<std::uint64_t>(TrafficColumnSeconds));
}

}  // namespace netchart
