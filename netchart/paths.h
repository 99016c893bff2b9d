#pragma once

#include <string>
#include <vector>

namespace netchart::paths {

extern const std::string kHome;  // whose owner a run started as root becomes
extern const std::string kLog;
extern const std::string kSettings;  // the owner's: the link's speeds

// The panel's files outside /tmp that a run reads or writes: a run that
// stays root checks the folders on the way to each (common/rootstay.h).
extern const std::vector<std::string> kPanelFiles;

}  // namespace netchart::paths
