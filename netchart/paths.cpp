#include "netchart/paths.h"

namespace netchart::paths {

const std::string kLog = MOXBREL_PREFIX "/home/tovik/develop/moxbrel/netst.log";

}  // namespace netchart::paths
