#pragma once

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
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

// A line for standard output built in fixed storage: the report of a run
// out of memory must not need any. A line longer than the storage goes out
// in pieces. The one place that spells a failure line (RuntimeError).
class FixedLine {
  public:
    FixedLine& operator<<(std::string_view text) {
        while (!text.empty()) {
            if (used_ == sizeof text_) Flush();
            std::size_t n = std::min(text.size(), sizeof text_ - used_);
            std::memcpy(text_ + used_, text.data(), n);
            used_ += n;
            text.remove_prefix(n);
        }
        return *this;
    }
    FixedLine& operator<<(int number) {
        char digits[16];
        char* at = digits + sizeof digits;
        unsigned rest = static_cast<unsigned>(number);
        do {
            *--at = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
        return *this << std::string_view(at, static_cast<std::size_t>(digits + sizeof digits - at));
    }
    // "Runtime error <err> at <operation> <path>", the failure convention's
    // line (common/fail.h).
    FixedLine& RuntimeError(int err, std::string_view operation, std::string_view path) {
        return *this << "Runtime error " << err << " at " << operation << " " << path << "\n";
    }
    // Best effort only: we are already on the way out with a message of our own.
    void Flush() {
        WriteFully(STDOUT_FILENO, std::string_view(text_, used_));
        used_ = 0;
    }

  private:
    char text_[PATH_MAX + 64];
    std::size_t used_ = 0;
};

// Standard output of a run that has nothing to undo yet (mxtime's line, the
// answer to --help or --version): a failed write ends the process by the
// failure convention, "Runtime error <errno> at write standard output" and
// the error number as exit status. The report itself may well fail too, on
// the same standard output.
inline void WriteStdoutOrExit(std::string_view text) {
    if (int err = WriteFully(STDOUT_FILENO, text)) {
        FixedLine line;
        line.RuntimeError(err, "write", "standard output").Flush();
        std::_Exit(err);
    }
}

}  // namespace common
