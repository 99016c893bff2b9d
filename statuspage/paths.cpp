#include "statuspage/paths.h"

#include "common/layout.h"

namespace statuspage::paths {
using common::layout::Below;

// The panel's home folder: its owner is who a run started as root becomes.
const std::string kHome = Below(MOXBREL_PREFIX, common::layout::kHome);
const std::string kProcessCapture = Below(MOXBREL_PREFIX, common::layout::kProcessCapture);
const std::string kSetiState = Below(MOXBREL_PREFIX, common::layout::kSetiDir) + "state.sah";
const std::string kSetiUserInfo = Below(MOXBREL_PREFIX, common::layout::kSetiDir) + "user_info.sah";
// The traffic probe runs netsampler's command (for the build's interface,
// named in the usage) into the same capture name.
const std::string kNetCommand{common::layout::kTrafficCommand};
const std::string kNetCapture = Below(MOXBREL_PREFIX, common::layout::kTrafficCapture);
const std::string kUptime = MOXBREL_PREFIX "/proc/uptime";
const std::string kSensors = Below(MOXBREL_PREFIX, common::layout::kSensors);
const std::string kSensorsCapture = Below(MOXBREL_PREFIX, common::layout::kSensorsCapture);
const std::string kCollected = Below(MOXBREL_PREFIX, common::layout::kCollected);
const std::string kTemplateDir = Below(MOXBREL_PREFIX, common::layout::kTemplateDir);
const std::string kSettings = Below(MOXBREL_PREFIX, common::layout::kSettings);
const std::string kWebDir = Below(MOXBREL_PREFIX, common::layout::kWebDir);
const std::string kPage{common::layout::kPage};
// The samplers' logs, read for the age of their newest lines.
const std::string kNetLog = Below(MOXBREL_PREFIX, common::layout::kTrafficLog);
const std::string kTempLog = Below(MOXBREL_PREFIX, common::layout::kTemperatureLog);
const std::string kAlertState = Below(MOXBREL_PREFIX, common::layout::kAlertState);

const std::vector<std::string> kPanelFiles{kNetLog,    kTempLog,      kTemplateDir + kPage,
                                           kSetiState, kSetiUserInfo, kWebDir + kPage,
                                           kSettings,  kAlertState};

}  // namespace statuspage::paths
