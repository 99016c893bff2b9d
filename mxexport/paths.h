/*
 * Declares the exporter's home folder and the two log paths.
 */
#pragma once

#include <string>

namespace mxexport::paths {

extern const std::string kHome;
extern const std::string kTrafficLog;
extern const std::string kTemperatureLog;

}  // namespace mxexport::paths
