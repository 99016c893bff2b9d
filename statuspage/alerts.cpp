#include "statuspage/alerts.h"

#include "common/alertstate.h"
#include "statuspage/paths.h"

namespace statuspage {

std::string Alerts;

void ReadAlerts() {
    std::string why;  // a state that is not one shows nothing
    const common::AlertState state = common::LoadAlertState(paths::kAlertState, &why);
    Alerts.clear();
    for (const std::string& text : common::HoldingConditions(state)) {
        if (!Alerts.empty()) Alerts += "; ";
        Alerts += text;
    }
}

}  // namespace statuspage
