#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// A run started as root that gives up its rights for those of the owner of
// the home folder (BecomeHomeOwner), yet whose -o FILE lies in a folder that
// nobody but root can change (/root, the node exporter's), splits in two
// before it gives them up: root asked for FILE, and the user may not write
// there. The user side becomes the user and does the whole run, with its
// output going into a pipe instead of FILE; the root side reads nothing of
// the user's by name, takes the bytes from the pipe, and only when the user
// side ended with status 0 writes them into FILE by way of a fresh file
// (common::Output). The user side has a session of its own, /dev/null as its
// input, and its messages reach the root side's standard output and error
// through pipes, never root's terminal. The run's exit status is the user
// side's, or the root side's own failure.
namespace common {

inline constexpr std::size_t kNoOutputLimit = SIZE_MAX;

// The most a split run may write into FILE's folder (RootOnlyFolder's
// answer); no limit without one.
using MostOutput = std::size_t (*)(const std::string& folder);

// Splits when the run must (see above); returns in the user side, and in a
// run that needs no split. The root side never returns: it ends the process.
// Output longer than `most_output` allows leaves FILE as it was, and the run
// ends with "Runtime error 27 at write FILE" (EFBIG).
void SplitForRootOutput(const std::string& home, const std::string* file,
                        MostOutput most_output = nullptr);

// In the user side of a split run, the descriptor that takes the output
// meant for FILE; otherwise -1.
int SplitOutputFd();

// The folder that holds `file`, free of links, when nobody but root can
// change it or any folder on the way, by the rule of a run that stays root
// (common/rootstay.h: WalkToFolderOf), but for one allowance: a folder of a
// system account passes on the way, as the prometheus account owns
// /var/lib/prometheus above the node exporter's folder. Such an account is
// a service the system's packages set up, not a person who logs in, and
// the folder of FILE itself must be root's, as must every link. Nothing
// when a folder fails, is missing, or cannot be looked at: then the run
// does not split, and meets whatever it meets as the user.
std::optional<std::string> RootOnlyFolder(const std::string& file);

}  // namespace common
