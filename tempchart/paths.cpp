#include "tempchart/paths.h"

namespace tempchart::paths {

const std::string kLog = MOXBREL_PREFIX "/home/tovik/develop/moxbrel/tempst.log";

}  // namespace tempchart::paths
