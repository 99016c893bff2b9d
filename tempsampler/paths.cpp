#include "tempsampler/paths.h"

#include "common/layout.h"

namespace tempsampler::paths {
using common::layout::Below;

// The panel's home folder: its owner is who a run started as root becomes.
const std::string kHome = Below(MOXBREL_PREFIX, common::layout::kHome);
const std::string kSensors = Below(MOXBREL_PREFIX, common::layout::kSensors);
const std::string kReport = Below(MOXBREL_PREFIX, common::layout::kTemperatureCapture);
const std::string kLog = Below(MOXBREL_PREFIX, common::layout::kTemperatureLog);

const std::vector<std::string> kPanelFiles{kLog};

}  // namespace tempsampler::paths
