#pragma once

#include <string>
#include <vector>

// Every fixed path of tempchart, in one place.
namespace tempchart::paths {

extern const std::string kHome;  // whose owner a run started as root becomes
extern const std::string kLog;   // the temperature log, read whole every run

// The panel's files outside /tmp that a run reads or writes: a run that
// stays root checks the folders on the way to each (common/rootstay.h).
extern const std::vector<std::string> kPanelFiles;

}  // namespace tempchart::paths
