#include "tempsampler/paths.h"

namespace tempsampler::paths {

const std::string kSensors = MOXBREL_PREFIX "/usr/local/bin/sensors";
const std::string kReport = MOXBREL_PREFIX "/tmp/tempst.tmp";
const std::string kLog = MOXBREL_PREFIX "/home/tovik/develop/moxbrel/tempst.log";

}  // namespace tempsampler::paths
