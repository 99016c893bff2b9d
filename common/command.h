#pragma once

#include <chrono>
#include <string>

namespace common {

// How long an outside command may take before it is ended.
inline constexpr std::chrono::milliseconds kCommandLimit = std::chrono::seconds(20);
// How long it then has to end on SIGTERM before SIGKILL.
inline constexpr std::chrono::milliseconds kCommandGrace = std::chrono::seconds(2);

// Runs the command line with "/bin/sh -c", its standard output going into a
// fresh file that then replaces `capture_path` (see ReplacementFile), and
// waits for it. The command's exit status is not looked at and its standard
// error is inherited; a command that cannot be started leaves an empty
// capture, as a failing one does.
//
// The command runs in a process group of its own, with every signal at its
// default and none blocked, whatever the run itself does with them. When it
// has not ended after `limit`, its whole group gets SIGTERM, and SIGKILL
// once the shell has ended or kCommandGrace has passed; the capture then
// holds whatever the command wrote until then, as if it had ended there.
void CaptureCommand(const std::string& command_line, const std::string& capture_path,
                    std::chrono::milliseconds limit = kCommandLimit);

// The path as one word of a shell command line: unchanged when it holds only
// characters the shell takes literally, else in single quotes.
std::string ShellWord(const std::string& path);

}  // namespace common
