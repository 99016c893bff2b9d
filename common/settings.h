#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The owner's settings (data/panel.conf): key = value lines, # comments,
// blank lines. A missing file means every default; an unknown key or a
// value out of range keeps that key's default, with one problem noted.
namespace common {

struct Settings {
    std::string interface;                 // default: the build's (layout), "ppp0"
    int month_start = 1;                   // 1 to 28
    std::optional<std::int64_t> quota;     // bytes a billing month, received plus sent
    bool days_utc = false;                 // "days = utc"; local time otherwise
    std::int64_t link_receive = 1000000;   // bytes a second
    std::int64_t link_transmit = 128000;
    // mxalert's limits: degrees of each temperature, whether a fan at 0 rpm
    // counts, minutes of a link down, seconds of a sampler's silence, and
    // whether the client must run; the owner's commands (empty: none).
    int alert_cpu = 80;
    int alert_board = 60;
    int alert_temp3 = 70;
    bool alert_fan = true;
    int alert_link_down = 10;
    int alert_stale = 300;
    bool alert_client = false;
    std::string alert_command;
    std::string alert_heartbeat;
};

// One problem: "<file>:<line>: <what is wrong>" (line 0 for the file itself).
struct SettingsProblem {
    std::string text;
};

// Reads the settings at `path`; never ends the run. Problems go to
// `problems` when given.
Settings LoadSettings(const std::string& path, std::vector<SettingsProblem>* problems = nullptr);

}  // namespace common
