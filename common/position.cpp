/*
 * Thin wrappers over lseek, fstat and pread that end the run on an error, so callers check only
 * ReadPosition's -1.
 */
#include "common/position.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/fail.h"

namespace common {

std::int64_t ReadPosition(File& file) {
    off_t at = ::lseek(file.fd(), 0, SEEK_CUR);
    // ESPIPE becomes the answer -1 here, whereas SeekTo fails on it.
    if (at < 0 && errno != ESPIPE) IoFailErrno("seek", file.path());
    return at < 0 ? -1 : std::int64_t{at};
}

void SeekTo(File& file, std::int64_t offset) {
    if (::lseek(file.fd(), static_cast<off_t>(offset), SEEK_SET) < 0)
        IoFailErrno("seek", file.path());
}

std::int64_t FileSize(File& file) {
    struct stat st;
    if (::fstat(file.fd(), &st) != 0) IoFailErrno("stat", file.path());
    return std::int64_t{st.st_size};
}

void ReadAt(File& file, char* buffer, std::size_t size, std::int64_t offset) {
    while (size > 0) {
        ssize_t n = ::pread(file.fd(), buffer, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) IoFailErrno("read", file.path());
        // End of file sets no errno, so the error is given outright.
        if (n == 0) IoFail(EIO, "read", file.path());
        // After a short read of 60 of 100 bytes at 40, the next asks 40 at 100.
        buffer += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
}

}  // namespace common
