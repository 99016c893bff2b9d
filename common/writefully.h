#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

namespace common {

// Writes all of `data`, the rest again after a short write, so the error
// that stopped it is the one a caller reports (ENOSPC on a full disk, not a
// made-up EIO). 0, or the errno of the failed write (EIO for one that wrote
// nothing without an error). Inline, so that mxtime, which links nothing of
// the repository, writes its --help and --version through it too.
inline int WriteFully(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

// Standard output of a run that has nothing to undo yet (mxtime's line, the
// answer to --help or --version): a failed write ends the process by the
// failure convention, "Runtime error <errno> at write standard output" and
// the error number as exit status. The report itself may well fail too, on
// the same standard output.
inline void WriteStdoutOrExit(std::string_view text) {
    if (int err = WriteFully(STDOUT_FILENO, text)) {
        std::string line = "Runtime error " + std::to_string(err) + " at write standard output\n";
        WriteFully(STDOUT_FILENO, line);
        std::_Exit(err);
    }
}

}  // namespace common
