#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A run started as root that gives up its rights for those of the owner of
// the home folder (BecomeHomeOwner), yet whose -o FILE lies in a folder only
// root may write (the node exporter's, say), splits in two before it gives
// them up. The user side becomes the user and does the whole run, with its
// output going into a pipe instead of FILE; the root side reads nothing of
// the user's by name, takes the bytes from the pipe, and only when the user
// side ended with status 0 writes them into FILE by way of a fresh file
// (common::Output). The user side has a session of its own, /dev/null as its
// input, and its messages reach the root side's standard output and error
// through pipes, never root's terminal. The run's exit status is the user
// side's, or the root side's own failure.
namespace common {

inline constexpr std::size_t kNoOutputLimit = SIZE_MAX;

// Splits when the run must (see above); returns in the user side, and in a
// run that needs no split. The root side never returns: it ends the process.
// Output longer than `most_output` bytes leaves FILE as it was, and the run
// ends with "Runtime error 27 at write FILE" (EFBIG).
void SplitForRootOutput(const std::string& home, const std::string* file,
                        std::size_t most_output);

// In the user side of a split run, the descriptor that takes the output
// meant for FILE; otherwise -1.
int SplitOutputFd();

// Whether the folder that holds `file` is root's and writable by no one
// else, and every folder from / to it is a folder (no link) that no user
// may change: one of root's or of a system account's (uid below 1000, as
// prometheus owns /var/lib/prometheus), writable by no one else or sticky
// (in which no one else may rename it).
bool InRootOnlyFolder(const std::string& file);

}  // namespace common
