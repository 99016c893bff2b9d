#include "tempchart/paths.h"

namespace tempchart::paths {

// The panel's home folder: its owner is who a run started as root becomes.
const std::string kHome = MOXBREL_PREFIX "/home/tovik";
const std::string kLog = MOXBREL_PREFIX "/home/tovik/develop/moxbrel/tempst.log";

}  // namespace tempchart::paths
