#pragma once

#include <string>
#include <vector>

// Every fixed path of tempsampler, in one place.
namespace tempsampler::paths {

extern const std::string kHome;     // whose owner a run started as root becomes
extern const std::string kSensors;  // the hardware-sensor report tool
extern const std::string kReport;   // where its report is captured
extern const std::string kLog;      // the temperature log, one line a run

// The panel's files outside /tmp that a run reads or writes: a run that
// stays root checks the folders on the way to each (common/rootstay.h).
extern const std::vector<std::string> kPanelFiles;

}  // namespace tempsampler::paths
