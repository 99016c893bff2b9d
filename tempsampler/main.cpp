// tempsampler: one temperature sample per run, appended to the temperature log.
#include <cstdint>
#include <string>

#include "common/clock.h"
#include "common/command.h"
#include "common/logappend.h"
#include "common/logs/temperature.h"
#include "common/start.h"
#include "tempsampler/paths.h"
#include "tempsampler/sensors.h"

static std::string Usage();

int main(int argc, char** argv) {
    common::StartRun(argc, argv, "tempsampler", Usage, tempsampler::paths::kHome,
                     tempsampler::paths::kPanelFiles, tempsampler::paths::kLog);
    using namespace tempsampler;
    // Read from the run's own copy: the name in /tmp may be another's.
    common::File report =
        common::CaptureCommand(common::ShellWord(paths::kSensors), paths::kReport);
    Long3 temps = ReadSensors(report);
    // Taken only now, so the stamp says when the report was complete.
    const logs::Number stamp = common::EpochSeconds();
    common::AppendLogLine(paths::kLog, logs::TemperatureLogLine(stamp, temps));
    return 0;
}

static std::string Usage() {
    using namespace tempsampler;
    return "Usage: tempsampler\n"
           "Runs " +
           paths::kSensors + " once, captured in " + paths::kReport +
           ",\n"
           "and appends one line \"stamp cpu board temp3\" (epoch seconds and three\n"
           "whole degrees Celsius; -1 for a reading not found) to\n" +
           paths::kLog +
           ".\n"
           "Parameters other than --help and --version are ignored.\n"
           "See tempsampler(1) and moxbrel(7).\n";
}
