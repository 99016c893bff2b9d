// tempsampler: one temperature sample per run, appended to the temperature log.
#include <cstdint>
#include <string>

#include "common/cleanup.h"
#include "common/clock.h"
#include "common/command.h"
#include "common/logappend.h"
#include "tempsampler/paths.h"
#include "tempsampler/sensors.h"

using namespace tempsampler;

static Long3 Temps;
static std::int32_t Stamp;

int main() {
    common::HandleSignals();
    Temps = ReadSensors(common::ShellWord(paths::kSensors));
    // Taken only now, so the stamp says when the report was complete.
    Stamp = common::EpochSeconds();
    common::AppendLogLine(paths::kLog, std::to_string(Stamp) + " " + std::to_string(Temps[0]) +
                                           " " + std::to_string(Temps[1]) + " " +
                                           std::to_string(Temps[2]));
    return 0;
}
