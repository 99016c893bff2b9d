#pragma once

#include <string>

namespace netchart::paths {

extern const std::string kHome;  // whose owner a run started as root becomes
extern const std::string kLog;

}  // namespace netchart::paths
