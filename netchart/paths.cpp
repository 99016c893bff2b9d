#include "netchart/paths.h"

#include "common/layout.h"

namespace netchart::paths {
using common::layout::Below;

// The panel's home folder: its owner is who a run started as root becomes.
const std::string kHome = Below(MOXBREL_PREFIX, common::layout::kHome);
const std::string kLog = Below(MOXBREL_PREFIX, common::layout::kTrafficLog);

const std::vector<std::string> kPanelFiles{kLog};

}  // namespace netchart::paths
