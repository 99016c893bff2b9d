#pragma once

#include <string>
#include <vector>

// Every fixed path of statuspage, in one place.
namespace statuspage::paths {

extern const std::string kHome;            // whose owner a run started as root becomes
extern const std::string kProcessCapture;  // "ps -A"
extern const std::string kSetiState;
extern const std::string kSetiUserInfo;
extern const std::string kNetCommand;  // "ifconfig <interface>", as netsampler runs it
extern const std::string kNetCapture;  // its capture, shared with netsampler
extern const std::string kUptime;
extern const std::string kSensors;
extern const std::string kSensorsCapture;
extern const std::string kCollected;
extern const std::string kTemplateDir;
extern const std::string kSettings;  // the owner's: the interface
extern const std::string kWebDir;
extern const std::string kPage;     // the page's name in both folders
extern const std::string kNetLog;   // written by netsampler
extern const std::string kTempLog;  // written by tempsampler
extern const std::string kAlertState;  // written by mxalert

// The panel's files outside /tmp that a run reads or writes: a run that
// stays root checks the folders on the way to each (common/rootstay.h).
extern const std::vector<std::string> kPanelFiles;

}  // namespace statuspage::paths
