// netsampler: one traffic sample of ppp0 per run, appended to the traffic log.
#include "common/clock.h"
#include "common/command.h"
#include "common/logappend.h"
#include "common/logs/traffic.h"
#include "common/settings.h"
#include "common/start.h"
#include "netsampler/capture.h"
#include "netsampler/paths.h"

static std::string Usage();

int main(int argc, char** argv) {
    common::StartRun(argc, argv, "netsampler", Usage, netsampler::paths::kHome,
                     netsampler::paths::kPanelFiles, netsampler::paths::kLog);
    using namespace netsampler;
    const logs::Number stamp = common::EpochSeconds();  // marks the start of the run
    // Read from the run's own copy: the name in /tmp may be another's.
    const std::string command = common::TrafficCommand(common::LoadSettings(paths::kSettings).interface);
    common::File capture = common::CaptureCommand(command, paths::kCapture);
    TrafficReading reading = ReadTrafficCapture(capture);
    common::AppendLogLine(paths::kLog,
                          logs::TrafficLogLine(stamp, reading.RxBytes, reading.TxBytes));
    return 0;
}

static std::string Usage() {
    using namespace netsampler;
    return "Usage: netsampler\n"
           "Runs `" +
           paths::kCommand + "` once, captured in " + paths::kCapture +
           ",\n"
           "and appends one line \"stamp rx tx\" (epoch seconds, receive and transmit\n"
           "byte counters; -1 -1 without a reading) to\n" +
           paths::kLog +
           ".\n"
           "Parameters other than --help and --version are ignored.\n"
           "See netsampler(1) and moxbrel(7).\n";
}
