#include "mxexport/paths.h"

#include "common/layout.h"

namespace mxexport::paths {
using common::layout::Below;

// A root run takes the identity of this folder's owner first.
const std::string kHome = Below(MOXBREL_PREFIX, common::layout::kHome);
const std::string kTrafficLog = Below(MOXBREL_PREFIX, common::layout::kTrafficLog);
const std::string kTemperatureLog = Below(MOXBREL_PREFIX, common::layout::kTemperatureLog);
const std::string kCollectorDir = Below(MOXBREL_PREFIX, "/var/lib/prometheus/node-exporter");

const std::vector<std::string> kPanelFiles{kTrafficLog, kTemperatureLog};

}  // namespace mxexport::paths
