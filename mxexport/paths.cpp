#include "mxexport/paths.h"

namespace mxexport::paths {

// A root run takes the identity of this folder's owner first.
const std::string kHome = MOXBREL_PREFIX "/home/tovik";
const std::string kTrafficLog = MOXBREL_PREFIX "/home/tovik/develop/moxbrel/netst.log";
const std::string kTemperatureLog = MOXBREL_PREFIX "/home/tovik/develop/moxbrel/tempst.log";

}  // namespace mxexport::paths
