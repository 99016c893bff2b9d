#pragma once

#include <string>
#include <vector>

namespace netsampler::paths {

extern const std::string kHome;     // whose owner a run started as root becomes
extern const std::string kCommand;  // "ifconfig <the build's interface>", for the usage
extern const std::string kCapture;
extern const std::string kLog;
extern const std::string kSettings;  // the owner's: the interface

// The panel's files outside /tmp that a run reads or writes: a run that
// stays root checks the folders on the way to each (common/rootstay.h).
extern const std::vector<std::string> kPanelFiles;

}  // namespace netsampler::paths
