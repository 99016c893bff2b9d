#include "statuspage/paths.h"

namespace statuspage::paths {

// The panel's home folder: its owner is who a run started as root becomes.
const std::string kHome = MOXBREL_PREFIX "/home/tovik";
const std::string kProcessCapture = MOXBREL_PREFIX "/tmp/mxptmp";
const std::string kSetiState = MOXBREL_PREFIX "/home/tovik/SETI/state.sah";
const std::string kSetiUserInfo = MOXBREL_PREFIX "/home/tovik/SETI/user_info.sah";
const std::string kNetCapture = MOXBREL_PREFIX "/tmp/mxntmp";
const std::string kUptime = MOXBREL_PREFIX "/proc/uptime";
const std::string kSensors = MOXBREL_PREFIX "/usr/local/bin/sensors";
const std::string kSensorsCapture = MOXBREL_PREFIX "/tmp/mxmain_sen";
const std::string kCollected = MOXBREL_PREFIX "/tmp/collect.txt";
const std::string kTemplateDir = MOXBREL_PREFIX "/home/tovik/develop/moxbrel/data/";
const std::string kWebDir = MOXBREL_PREFIX "/var/www/htdocs/moxbrel/";
// The samplers' logs, read for the age of their newest lines; the same
// paths as netsampler's and tempsampler's.
const std::string kNetLog = MOXBREL_PREFIX "/home/tovik/develop/moxbrel/netst.log";
const std::string kTempLog = MOXBREL_PREFIX "/home/tovik/develop/moxbrel/tempst.log";

}  // namespace statuspage::paths
