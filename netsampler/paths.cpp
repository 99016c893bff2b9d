#include "netsampler/paths.h"

namespace netsampler::paths {

// Shared with the traffic probe of statuspage, which runs the same command.
const std::string kCapture = MOXBREL_PREFIX "/tmp/mxntmp";
const std::string kLog = MOXBREL_PREFIX "/home/tovik/develop/moxbrel/netst.log";

}  // namespace netsampler::paths
