#pragma once

#include <string>

namespace common {

// Runs the command line with "/bin/sh -c", its standard output going into a
// fresh file that then replaces `capture_path` (see ReplacementFile), and
// waits for it. The command's exit status is not looked at and its standard
// error is inherited; a command that cannot be started leaves an empty
// capture, as a failing one does.
void CaptureCommand(const std::string& command_line, const std::string& capture_path);

// The path as one word of a shell command line: unchanged when it holds only
// characters the shell takes literally, else in single quotes.
std::string ShellWord(const std::string& path);

}  // namespace common
