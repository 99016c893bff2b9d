#pragma once

#include <string>
#include <vector>

#include "common/alertstate.h"
#include "mxalert/lock.h"

// The state file, and the messages handed on to the owner's commands.
namespace mxalert {

// The state as the last run left it (with the state's lock held). A state
// file that is not a whole one of the run's user starts afresh, with one
// line on standard error; the conditions that hold are found again over
// the next two runs, and nothing is cleared that was never alerted.
common::AlertState LoadState();
// By the fresh-file rule: renamed over the state file once complete.
void SaveState(const common::AlertState& state);

// Adds the messages to those kept for the owner's command, keeping the
// newest kKeptMost.
void Keep(common::AlertState& state, const std::vector<std::string>& messages);

// Hands each kept message, oldest first, to `command`, in the one run that
// has the sending turn; the first that fails or hangs stops the rest, which
// stay kept for the next run. A command that starts failing is reported
// once on standard error, until it works again.
void SendKept(StateLock& lock, const std::string& command);

// Runs the heartbeat command with nothing on its input; a failure is
// reported as the command's is.
void Beat(StateLock& lock, const std::string& heartbeat);

}  // namespace mxalert
