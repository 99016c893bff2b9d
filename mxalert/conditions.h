#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/alertstate.h"
#include "mxalert/checks.h"

// One message per change: a condition starts after two runs in a row that
// see it hold and clears after two that see it clear.
namespace mxalert {

// Moves each condition of the state on by this run's observations (a
// condition the run does not observe at all counts as clear) and gives the
// messages of the changes, "ALERT ..." and "CLEARED ...", in the order of
// the observations. Moments in the days' time zone (local, or UTC).
std::vector<std::string> Advance(common::AlertState& state, const std::vector<Observation>& seen,
                                 std::int64_t now, bool days_utc);

// "2027-01-02 03:14 UTC", in the days' time zone.
std::string MomentText(std::int64_t moment, bool days_utc);
// "42 min", "3 h 05 min", "2 d 0 h 10 min".
std::string LastedText(std::int64_t seconds);

}  // namespace mxalert
