#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// mxalert's state file in the project folder: the conditions under watch,
// the messages kept for the owner's command, and whether each command was
// last reported failing. mxalert writes it; statuspage reads the conditions
// that hold. Either reads it as input anyone may have put there: a file
// that is not a whole, plain state of the run's own user counts as none.
//
//   mxalert state 1
//   next 17
//   failing command
//   settings 5614879452311843637
//   condition cpu holding 1798859640 0 cpu temperature 83 °C, limit 80, since …
//   kept 16 ALERT cpu temperature 83 °C, limit 80, since …
//   end
namespace common {

struct AlertCondition {
    enum class Phase {
        kStarting,  // held at one run: it starts if it holds at the next
        kHolding,   // alerted
        kClearing,  // alerted, and clear at one run: it clears if clear at the next
    };
    std::string key;
    Phase phase = Phase::kStarting;
    std::int64_t since = 0;        // when it began to hold
    std::int64_t clear_since = 0;  // kClearing: when it was first clear
    std::string text;              // kHolding, kClearing: the alert without "ALERT "
};

struct KeptMessage {
    std::uint64_t number = 0;
    std::string text;
};

struct AlertState {
    std::vector<AlertCondition> conditions;
    std::vector<KeptMessage> kept;  // oldest first
    std::uint64_t next = 1;         // the number of the next message
    bool command_failing = false;
    bool heartbeat_failing = false;
    // The digest of the settings' problems last written (SettingsDigest),
    // so that a problem is written once, not every minute until it is mended.
    std::uint64_t settings_said = 0;
};

// A digest of the settings' problems as written; 0 for none.
std::uint64_t SettingsDigest(std::string_view problems);

// The most messages kept for the owner's command: the newest.
inline constexpr std::size_t kKeptMost = 100;
// The most bytes a state file may have; a larger one is no state.
inline constexpr std::size_t kAlertStateMost = 65536;

// The state the text holds; none for anything but a whole state file.
std::optional<AlertState> ParseAlertState(std::string_view text);
std::string AlertStateText(const AlertState& state);

// The state file at `path`, opened without following a link or waiting on
// a FIFO. Missing: an empty state, `why` left empty. A link, anything but a
// regular file, a file of another user, one too large or not a whole state:
// an empty state, and `why` says which. Never ends the run.
AlertState LoadAlertState(const std::string& path, std::string* why);

// The texts of the conditions that hold (alerted and not yet cleared).
std::vector<std::string> HoldingConditions(const AlertState& state);

}  // namespace common
