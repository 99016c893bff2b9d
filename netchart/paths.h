#pragma once

#include <string>

namespace netchart::paths {

extern const std::string kLog;

}  // namespace netchart::paths
