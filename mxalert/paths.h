#pragma once

#include <string>
#include <vector>

namespace mxalert::paths {

extern const std::string kHome;
extern const std::string kTrafficLog;
extern const std::string kTemperatureLog;
extern const std::string kSettings;
// The conditions and kept messages, and the lock file beside it.
extern const std::string kState;
extern const std::string kLock;
// The probes: statuspage's tools and capture names.
extern const std::string kSensors;
extern const std::string kSensorsCapture;
extern const std::string kProcessCapture;

// The panel's files outside /tmp that a run reads or writes: a run that
// stays root checks the folders on the way to each (common/rootstay.h).
extern const std::vector<std::string> kPanelFiles;

}  // namespace mxalert::paths
