#pragma once

#include <string>

namespace netsampler::paths {

extern const std::string kHome;     // whose owner a run started as root becomes
extern const std::string kCommand;  // "ifconfig <interface>"
extern const std::string kCapture;
extern const std::string kLog;

}  // namespace netsampler::paths
