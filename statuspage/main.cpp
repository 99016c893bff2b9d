// statuspage: probes the machine once, keeps the values in the collected-values
// file and fills the page template with them.
#include <string>

#include "common/start.h"
#include "statuspage/alerts.h"
#include "statuspage/collected.h"
#include "statuspage/freshness.h"
#include "statuspage/glance.h"
#include "statuspage/paths.h"
#include "statuspage/probes.h"
#include "statuspage/render.h"

static std::string Usage();

int main(int argc, char** argv) {
    common::StartRun(argc, argv, "statuspage", Usage, statuspage::paths::kHome,
                     statuspage::paths::kPanelFiles,
                     statuspage::paths::kWebDir + statuspage::paths::kPage);
    statuspage::ReadSettings();
    statuspage::ReadAlerts();
    statuspage::CollectStatus();
    statuspage::ProbeFreshness();
    statuspage::ProbeGlance();
    statuspage::WriteCollected();
    statuspage::RenderIndex();
    return 0;
}

static std::string Usage() {
    using namespace statuspage;
    return "Usage: statuspage\n"
           "Probes the machine once: `ps -A`, `" +
           paths::kNetCommand + "`, " + paths::kSensors + ",\n" + paths::kUptime + ", " +
           paths::kSetiState + " and\n" + paths::kSetiUserInfo +
           ",\nthen reads the clock once and the ends of " + paths::kNetLog + "\nand " +
           paths::kTempLog +
           " for the ages of the newest samples,\nand mxalert's state " + paths::kAlertState + " for the conditions that hold.\n"
           "Writes the values to " +
           paths::kCollected +
           ",\n"
           "then fills the template " +
           paths::kTemplateDir + paths::kPage +
           "\n"
           "into " +
           paths::kWebDir + paths::kPage +
           ", which is replaced whole.\n"
           "Parameters other than --help and --version are ignored.\n"
           "See statuspage(1) and moxbrel(7).\n";
}
