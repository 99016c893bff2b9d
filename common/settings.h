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
};

// One problem: "<file>:<line>: <what is wrong>" (line 0 for the file itself).
struct SettingsProblem {
    std::string text;
};

// Reads the settings at `path`; never ends the run. Problems go to
// `problems` when given.
Settings LoadSettings(const std::string& path, std::vector<SettingsProblem>* problems = nullptr);

}  // namespace common
