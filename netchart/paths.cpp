#include "netchart/paths.h"

namespace netchart::paths {

// The panel's home folder: its owner is who a run started as root becomes.
const std::string kHome = MOXBREL_PREFIX "/home/tovik";
const std::string kLog = MOXBREL_PREFIX "/home/tovik/develop/moxbrel/netst.log";

}  // namespace netchart::paths
