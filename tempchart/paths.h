#pragma once

#include <string>

// Every fixed path of tempchart, in one place.
namespace tempchart::paths {

extern const std::string kHome;  // whose owner a run started as root becomes
extern const std::string kLog;   // the temperature log, read whole every run

}  // namespace tempchart::paths
