#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "common/file.h"

namespace common {

// How long an outside command may take before it is ended.
inline constexpr std::chrono::milliseconds kCommandLimit = std::chrono::seconds(20);
// How long it then has to end on SIGTERM before SIGKILL.
inline constexpr std::chrono::milliseconds kCommandGrace = std::chrono::seconds(2);

// Runs the command line with "/bin/sh -c" and waits for it. Its standard
// output comes through a pipe into a fresh file (see ReplacementFile); its
// standard error through another pipe on to the run's own, and its input is
// /dev/null, so the tool holds no descriptor of the run. The command's exit
// status is not looked at; a command that cannot be started leaves an empty
// capture, as a failing one does. A capture that cannot be stored whole (a
// full disk) ends the run by the failure convention, "Runtime error 28 at
// write <capture_path>", with nothing kept.
//
// The command runs in a session of its own, with every signal at its
// default and none blocked, whatever the run itself does with them. Once the
// shell has ended, whatever is left of its process group gets SIGKILL. When
// it has not ended after `limit`, its whole group gets SIGTERM, and SIGKILL
// once the shell has ended or kCommandGrace has passed; the capture then
// holds whatever the command wrote until then, as if it had ended there.
//
// The capture is then put at `capture_path` for others to look at, where
// that name can be taken (see ReplacementFile::PutInPlaceAndReadBack); the
// run reads it only from the file returned, open at its start, which is its
// own either way.
File CaptureCommand(const std::string& command_line, const std::string& capture_path,
                    std::chrono::milliseconds limit = kCommandLimit);

// How a command of the owner's ended (RunOwnCommand).
enum class OwnCommandEnd {
    kSucceeded,   // exit status 0
    kFailed,      // another exit status, a signal, or no start at all
    kTimedOut,    // still running at the limit: its group was ended
};

// Runs the owner's command line with "/bin/sh -c" by CaptureCommand's rules
// (a session of its own, signals at their defaults, the limit, then SIGTERM
// and SIGKILL for its whole group), with `input` alone on its standard input
// through a pipe, /dev/null as its standard output and error, no other
// descriptor of the run, and an environment of PATH (the run's, or
// /usr/bin:/bin), HOME=`home` and LANG=C.UTF-8 only. `status` gets the exit
// status (or 128 plus the signal, or -1 when it did not start). A pipe or
// spawn setting that cannot be made ends the run by the failure convention,
// naming `what`.
OwnCommandEnd RunOwnCommand(const std::string& command_line, std::string_view input,
                            const std::string& home, const std::string& what, int* status,
                            std::chrono::milliseconds limit = kCommandLimit);

// The path as one word of a shell command line: unchanged when it holds only
// characters the shell takes literally, else in single quotes.
std::string ShellWord(const std::string& path);

// The report of one network interface that netsampler logs and statuspage
// shows: "ifconfig <interface>", the name as one word.
std::string TrafficCommand(const std::string& interface);

}  // namespace common
