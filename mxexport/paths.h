#pragma once

#include <string>
#include <vector>

namespace mxexport::paths {

extern const std::string kHome;
extern const std::string kTrafficLog;
extern const std::string kTemperatureLog;
// The node exporter's textfile collector folder, where a root run's output
// is held to a size (MostOutput).
extern const std::string kCollectorDir;

// The panel's files outside /tmp that a run reads or writes: a run that
// stays root checks the folders on the way to each (common/rootstay.h).
extern const std::vector<std::string> kPanelFiles;

}  // namespace mxexport::paths
