#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/settings.h"

// What one run sees: for each condition under watch, whether it holds, and
// its reading in words.
namespace mxalert {

struct Observation {
    std::string key;  // the state file's name of the condition
    // Empty when the reading failed: such a run neither starts nor clears it.
    std::optional<bool> holds;
    // "cpu temperature 83 °C, limit 80": the reading and its limit.
    std::string text;
    // When it began to hold, where the logs tell (the link's first line
    // down, a log's newest line); else the run that first sees it.
    std::optional<std::int64_t> since;
};

// The readings a run takes from its probes (sensors, ps) and the logs.
struct Readings {
    std::int64_t cpu = -1, board = -1, temp3 = -1, fan = -1;  // -1: failed
    std::optional<bool> client_running;                        // asked only when watched
    // The newest line's stamp of each log; none for a log without one.
    std::optional<std::int64_t> traffic_newest, temperature_newest;
    // The link: whether it was up within the settings' minutes, and the
    // stamp of the first line of the run of down lines that ends the log.
    bool link_up_lately = false;
    std::optional<std::int64_t> link_down_since;
    // This billing month's received plus sent bytes (with a quota only).
    std::uint64_t month_bytes = 0;
};

// Runs the probes and reads the logs, as far as the settings ask.
Readings TakeReadings(const common::Settings& settings, std::int64_t now);

// The conditions under the settings, judged on the readings at `now`.
std::vector<Observation> Judge(const common::Settings& settings, const Readings& readings,
                               std::int64_t now);

}  // namespace mxalert
