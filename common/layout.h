#pragma once

#include <string>
#include <string_view>

// The names the programs share: each is written by one program and read by
// another, so each is spelled here once and every program's paths.cpp builds
// its own paths from these (behind its MOXBREL_PREFIX). The folders and the
// interface come from the build: the home folder, the web folder and the
// interface are CMake cache variables of the same names (README, "Building
// for another account"); the project folder below the home folder and the
// names of the files in those folders and in /tmp are set in
// cmake/Layout.cmake, which gives the same to the scripts and the setup.
#if !defined(MOXBREL_HOME) || !defined(MOXBREL_PROJECT_DIR) || !defined(MOXBREL_WEB_DIR) || \
    !defined(MOXBREL_INTERFACE) || !defined(MOXBREL_USER)
#error \
    "MOXBREL_HOME, MOXBREL_PROJECT_DIR, MOXBREL_WEB_DIR, MOXBREL_INTERFACE and MOXBREL_USER come from the build"
#endif
#if !defined(MOXBREL_TRAFFIC_LOG) || !defined(MOXBREL_TEMPERATURE_LOG) ||         \
    !defined(MOXBREL_TEMPLATE_DIR) || !defined(MOXBREL_PAGE) ||                   \
    !defined(MOXBREL_TRAFFIC_CAPTURE) || !defined(MOXBREL_PROCESS_CAPTURE) ||     \
    !defined(MOXBREL_SENSORS_CAPTURE) || !defined(MOXBREL_TEMPERATURE_CAPTURE) || \
    !defined(MOXBREL_COLLECTED) || !defined(MOXBREL_SETTINGS) ||                  \
    !defined(MOXBREL_ALERT_STATE) || !defined(MOXBREL_ALERT_LOCK)
#error "the names of the panel's files come from the build (cmake/Layout.cmake)"
#endif

namespace common::layout {

// Whose owner a run started as root becomes.
inline constexpr std::string_view kHome = MOXBREL_HOME;
// That owner's name, the home folder's last component (cmake/Layout.cmake).
inline constexpr std::string_view kUser = MOXBREL_USER;
// The project folder (cmake/Layout.cmake): the two logs and the template folder.
inline constexpr std::string_view kProjectDir = MOXBREL_PROJECT_DIR;
// Written by netsampler; read by netchart, mxexport and statuspage.
inline constexpr std::string_view kTrafficLog = MOXBREL_PROJECT_DIR "/" MOXBREL_TRAFFIC_LOG;
// Written by tempsampler; read by tempchart, mxexport and statuspage.
inline constexpr std::string_view kTemperatureLog = MOXBREL_PROJECT_DIR "/" MOXBREL_TEMPERATURE_LOG;
// The page template, kept by the owner; statuspage fills it.
inline constexpr std::string_view kTemplateDir = MOXBREL_PROJECT_DIR "/" MOXBREL_TEMPLATE_DIR "/";
// The owner's settings, beside the template (common/settings.h); read by
// netsampler, netchart, statuspage and nettotals.
inline constexpr std::string_view kSettings =
    MOXBREL_PROJECT_DIR "/" MOXBREL_TEMPLATE_DIR "/" MOXBREL_SETTINGS;
// mxalert's conditions and kept messages, written by mxalert (by the
// fresh-file rule, under the lock of the lock file beside it); read by
// statuspage for the conditions that hold.
inline constexpr std::string_view kAlertState = MOXBREL_PROJECT_DIR "/" MOXBREL_ALERT_STATE;
inline constexpr std::string_view kAlertLock = MOXBREL_PROJECT_DIR "/" MOXBREL_ALERT_LOCK;
inline constexpr std::string_view kSetiDir = MOXBREL_HOME "/SETI/";
// What the web server serves: the page and the charts' pictures.
inline constexpr std::string_view kWebDir = MOXBREL_WEB_DIR "/";
// The page's name, in the template folder and in the web folder.
inline constexpr std::string_view kPage = MOXBREL_PAGE;

// The link whose counters netsampler logs and statuspage shows, unless the
// settings name another; both run the same command (TrafficCommand in
// common/command.h) and share its capture name.
inline constexpr std::string_view kInterface = MOXBREL_INTERFACE;
inline constexpr std::string_view kTrafficCommand = "ifconfig " MOXBREL_INTERFACE;
inline constexpr std::string_view kTrafficCapture = "/tmp/" MOXBREL_TRAFFIC_CAPTURE;
// The other captures and statuspage's gathered values: each written and read
// by one program (the process list and sensors captures by statuspage and
// mxalert alike), and taken back by the setup from another owner.
inline constexpr std::string_view kProcessCapture = "/tmp/" MOXBREL_PROCESS_CAPTURE;
inline constexpr std::string_view kSensorsCapture = "/tmp/" MOXBREL_SENSORS_CAPTURE;
inline constexpr std::string_view kTemperatureCapture = "/tmp/" MOXBREL_TEMPERATURE_CAPTURE;
inline constexpr std::string_view kCollected = "/tmp/" MOXBREL_COLLECTED;
// The sensor report tool (the installed wrapper): tempsampler, statuspage
// and mxalert.
inline constexpr std::string_view kSensors = "/usr/local/bin/sensors";

// A fixed name as a program sees it: below the prefix its paths.cpp is built
// with (empty for the real programs, the sandbox for the tests' copies).
inline std::string Below(std::string_view prefix, std::string_view name) {
    return std::string(prefix).append(name);
}

}  // namespace common::layout
