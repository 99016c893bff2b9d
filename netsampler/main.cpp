// netsampler: one traffic sample of ppp0 per run, appended to the traffic log.
#include "common/cleanup.h"
#include "common/clock.h"
#include "common/command.h"
#include "common/logappend.h"
#include "netsampler/capture.h"
#include "netsampler/paths.h"

int main() {
    common::HandleSignals();
    using namespace netsampler;
    std::int32_t stamp = common::EpochSeconds();  // marks the start of the run
    common::CaptureCommand("ifconfig ppp0", paths::kCapture);
    TrafficReading reading = ReadTrafficCapture(paths::kCapture);
    common::AppendLogLine(paths::kLog, TrafficLogLine(stamp, reading));
    return 0;
}
