#include "netsampler/paths.h"

namespace netsampler::paths {

// The panel's home folder: its owner is who a run started as root becomes.
const std::string kHome = MOXBREL_PREFIX "/home/tovik";
// Shared with the traffic probe of statuspage, which runs the same command.
const std::string kCapture = MOXBREL_PREFIX "/tmp/mxntmp";
const std::string kLog = MOXBREL_PREFIX "/home/tovik/develop/moxbrel/netst.log";

}  // namespace netsampler::paths
