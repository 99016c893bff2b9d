#include "mxexport/paths.h"

namespace mxexport::paths {

const std::string kTrafficLog = MOXBREL_PREFIX "/home/tovik/develop/moxbrel/netst.log";
const std::string kTemperatureLog = MOXBREL_PREFIX "/home/tovik/develop/moxbrel/tempst.log";

}  // namespace mxexport::paths
