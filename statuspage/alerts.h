#pragma once

#include <string>

namespace statuspage {

// The conditions mxalert found holding at its last run, each "cpu
// temperature 83 °C, limit 80, since …", joined by "; "; empty when none
// holds, or when its state file is missing or not a whole one of the run's
// user (a link, a FIFO, a huge file, garbage: common/alertstate.h).
extern std::string Alerts;
// Reads mxalert's state file into Alerts; never ends the run.
void ReadAlerts();

}  // namespace statuspage
