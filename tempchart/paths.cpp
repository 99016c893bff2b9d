#include "tempchart/paths.h"

#include "common/layout.h"

namespace tempchart::paths {
using common::layout::Below;

// The panel's home folder: its owner is who a run started as root becomes.
const std::string kHome = Below(MOXBREL_PREFIX, common::layout::kHome);
const std::string kLog = Below(MOXBREL_PREFIX, common::layout::kTemperatureLog);

const std::vector<std::string> kPanelFiles{kLog};

}  // namespace tempchart::paths
