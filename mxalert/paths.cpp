#include "mxalert/paths.h"

#include "common/layout.h"

namespace mxalert::paths {
using common::layout::Below;

// A root run takes the identity of this folder's owner first; it is the
// HOME of the owner's commands too.
const std::string kHome = Below(MOXBREL_PREFIX, common::layout::kHome);
const std::string kTrafficLog = Below(MOXBREL_PREFIX, common::layout::kTrafficLog);
const std::string kTemperatureLog = Below(MOXBREL_PREFIX, common::layout::kTemperatureLog);
const std::string kSettings = Below(MOXBREL_PREFIX, common::layout::kSettings);
const std::string kState = Below(MOXBREL_PREFIX, common::layout::kAlertState);
const std::string kLock = Below(MOXBREL_PREFIX, common::layout::kAlertLock);
const std::string kSensors = Below(MOXBREL_PREFIX, common::layout::kSensors);
const std::string kSensorsCapture = Below(MOXBREL_PREFIX, common::layout::kSensorsCapture);
const std::string kProcessCapture = Below(MOXBREL_PREFIX, common::layout::kProcessCapture);

const std::vector<std::string> kPanelFiles{kTrafficLog, kTemperatureLog, kSettings, kState, kLock};

}  // namespace mxalert::paths
