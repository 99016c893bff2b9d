#pragma once

#include <string>

// Every fixed path of tempsampler, in one place.
namespace tempsampler::paths {

extern const std::string kHome;     // whose owner a run started as root becomes
extern const std::string kSensors;  // the hardware-sensor report tool
extern const std::string kReport;   // where its report is captured
extern const std::string kLog;      // the temperature log, one line a run

}  // namespace tempsampler::paths
