#include "netsampler/paths.h"

#include "common/layout.h"

namespace netsampler::paths {
using common::layout::Below;

// The panel's home folder: its owner is who a run started as root becomes.
const std::string kHome = Below(MOXBREL_PREFIX, common::layout::kHome);
// The build's command (the settings may name another interface) and its
// capture are shared with the traffic probe of statuspage.
const std::string kCommand{common::layout::kTrafficCommand};
const std::string kCapture = Below(MOXBREL_PREFIX, common::layout::kTrafficCapture);
const std::string kLog = Below(MOXBREL_PREFIX, common::layout::kTrafficLog);
const std::string kSettings = Below(MOXBREL_PREFIX, common::layout::kSettings);

const std::vector<std::string> kPanelFiles{kLog, kSettings};

}  // namespace netsampler::paths
