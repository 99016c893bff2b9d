#include "nettotals/paths.h"

#include "common/layout.h"

namespace nettotals::paths {
using common::layout::Below;

// A root run takes the identity of this folder's owner first.
const std::string kHome = Below(MOXBREL_PREFIX, common::layout::kHome);
const std::string kLog = Below(MOXBREL_PREFIX, common::layout::kTrafficLog);
const std::string kSettings = Below(MOXBREL_PREFIX, common::layout::kSettings);

const std::vector<std::string> kPanelFiles{kLog, kSettings};

}  // namespace nettotals::paths
