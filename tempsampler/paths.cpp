#include "tempsampler/paths.h"

namespace tempsampler::paths {

// The panel's home folder: its owner is who a run started as root becomes.
const std::string kHome = MOXBREL_PREFIX "/home/tovik";
const std::string kSensors = MOXBREL_PREFIX "/usr/local/bin/sensors";
const std::string kReport = MOXBREL_PREFIX "/tmp/tempst.tmp";
const std::string kLog = MOXBREL_PREFIX "/home/tovik/develop/moxbrel/tempst.log";

}  // namespace tempsampler::paths
