#include "netchart/paths.h"

#include "common/layout.h"

namespace netchart::paths {
using common::layout::Below;

// The panel's home folder: its owner is who a run started as root becomes.
const std::string kHome = Below(MOXBREL_PREFIX, common::layout::kHome);
const std::string kLog = Below(MOXBREL_PREFIX, common::layout::kTrafficLog);
const std::string kSettings = Below(MOXBREL_PREFIX, common::layout::kSettings);

const std::vector<std::string> kPanelFiles{kLog, kSettings};

}  // namespace netchart::paths
