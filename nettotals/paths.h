#pragma once

#include <string>
#include <vector>

namespace nettotals::paths {

extern const std::string kHome;
extern const std::string kLog;
extern const std::string kSettings;

// The panel's files outside /tmp that a run reads: a run that stays root
// checks the folders on the way to each (common/rootstay.h).
extern const std::vector<std::string> kPanelFiles;

}  // namespace nettotals::paths
