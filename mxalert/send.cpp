#include "mxalert/send.h"

#include <algorithm>

#include "common/command.h"
#include "common/replace.h"
#include "common/writefully.h"
#include "mxalert/paths.h"

namespace mxalert {
namespace {

// A note: standard error that cannot take it ends nothing.
void Note(const std::string& text) {
    static_cast<void>(common::WriteFully(2, "mxalert: " + text + "\n"));
}

std::string Outcome(common::OwnCommandEnd end, int status) {
    if (end == common::OwnCommandEnd::kTimedOut)
        return "was ended after " +
               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(common::kCommandLimit)
                                  .count()) +
               " seconds";
    if (status < 0) return "could not be started";
    return "ended with exit status " + std::to_string(status);
}

// Sets the state's mark of a failing command, noting the change to failing.
void Mark(bool& failing, bool failed, const std::string& what) {
    if (failed && !failing) Note(what);
    failing = failed;
}

}  // namespace

common::AlertState LoadState() {
    std::string why;
    common::AlertState state = common::LoadAlertState(paths::kState, &why);
    if (!why.empty()) Note(paths::kState + " is " + why + "; the watch starts afresh");
    return state;
}

void SaveState(const common::AlertState& state) {
    common::ReplacementFile file(paths::kState);
    file.file().WriteAll(common::AlertStateText(state));
    file.Commit();
}

void Keep(common::AlertState& state, const std::vector<std::string>& messages) {
    for (const std::string& m : messages)
        state.kept.push_back({state.next++, m});
    if (state.kept.size() > common::kKeptMost)
        state.kept.erase(state.kept.begin(),
                         state.kept.end() - static_cast<std::ptrdiff_t>(common::kKeptMost));
}

void SendKept(StateLock& lock, const std::string& command) {
    // Without the turn, the run that has it sends these too: it looks for
    // more once it has given the turn up, and a run that keeps a message
    // before that look is seen by it, one that keeps it later gets the turn.
    while (lock.TrySending()) {
        lock.HoldState();
        const std::vector<common::KeptMessage> kept = LoadState().kept;
        lock.ReleaseState();
        std::vector<std::uint64_t> sent;
        common::OwnCommandEnd end = common::OwnCommandEnd::kSucceeded;
        int status = 0;
        for (const common::KeptMessage& m : kept) {
            end = common::RunOwnCommand(command, m.text + "\n", paths::kHome, paths::kState, &status);
            if (end != common::OwnCommandEnd::kSucceeded) break;
            sent.push_back(m.number);
        }
        const bool failed = end != common::OwnCommandEnd::kSucceeded;
        lock.HoldState();
        common::AlertState state = LoadState();
        if (!kept.empty()) {
            std::erase_if(state.kept, [&](const common::KeptMessage& m) {
                return std::find(sent.begin(), sent.end(), m.number) != sent.end();
            });
            Mark(state.command_failing, failed,
                 "alert-command " + Outcome(end, status) + "; " + std::to_string(state.kept.size()) +
                     " message(s) kept for the next run");
            SaveState(state);
        }
        lock.ReleaseState();
        lock.ReleaseSending();
        if (failed) return;
        lock.HoldState();
        const bool more = !LoadState().kept.empty();
        lock.ReleaseState();
        if (!more) return;
    }
}

void Beat(StateLock& lock, const std::string& heartbeat) {
    int status = 0;
    const common::OwnCommandEnd end =
        common::RunOwnCommand(heartbeat, "", paths::kHome, paths::kState, &status);
    lock.HoldState();
    common::AlertState state = LoadState();
    const bool failed = end != common::OwnCommandEnd::kSucceeded;
    if (failed != state.heartbeat_failing) {
        Mark(state.heartbeat_failing, failed, "alert-heartbeat " + Outcome(end, status));
        SaveState(state);
    }
    lock.ReleaseState();
}

}  // namespace mxalert
