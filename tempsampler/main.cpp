// tempsampler: one temperature sample per run, appended to the temperature log.
#include <cstdint>
#include <string>

#include "common/clock.h"
#include "common/command.h"
#include "common/logappend.h"
#include "common/start.h"
#include "tempsampler/paths.h"
#include "tempsampler/sensors.h"

using namespace tempsampler;

static Long3 Temps;
static std::int32_t Stamp;

static std::string Usage();

int main(int argc, char** argv) {
    common::StartRun(argc, argv, "tempsampler", Usage, tempsampler::paths::kHome);
    Temps = ReadSensors(common::ShellWord(paths::kSensors));
    // Taken only now, so the stamp says when the report was complete.
    Stamp = common::EpochSeconds();
    common::AppendLogLine(paths::kLog, std::to_string(Stamp) + " " + std::to_string(Temps[0]) +
                                           " " + std::to_string(Temps[1]) + " " +
                                           std::to_string(Temps[2]));
    return 0;
}

static std::string Usage() {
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
