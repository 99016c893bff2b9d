#include "common/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "common/fail.h"

namespace common {

bool FileExists(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return true;
    return errno != ENOENT;
}

bool LogExistsOrSayMissing(const std::string& path) {
    if (FileExists(path)) return true;
    WriteStdout("The file does not exist: \"" + path + "\".\n");
    return false;
}

int OpenRegular(const std::string& path, int flags, mode_t mode) {
    int fd = ::open(path.c_str(), flags | O_NONBLOCK, mode);
    if (fd < 0) return -1;
    struct stat st;
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        err = ESPIPE;
    else if (::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK & ~O_ACCMODE) != 0)
        err = errno;
    if (err == 0) return fd;
    ::close(fd);  // opened for reading only: the error to report is err
    errno = err;
    return -1;
}

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

// Only reached when a run leaves a file open on its way to another failure.
File::~File() {
    if (fd_ >= 0) ::close(fd_);
}

File File::OpenRead(const std::string& path) {
    int fd = OpenRegular(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) IoFailErrno("open", path);
    return File(fd, path);
}

std::size_t File::Read(char* buffer, std::size_t size) {
    for (;;) {
        ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) IoFailErrno("read", path_);
    }
}

void File::WriteAll(std::string_view data) {
    if (int err = WriteFully(fd_, data)) IoFail(err, "write", path_);
}

void File::Close() {
    // Given up before the close, so a second Close or the destructor finds -1 and cannot close a
    // number that another file may have by then.
    int fd = std::exchange(fd_, -1);
    if (fd >= 0 && ::close(fd) != 0) IoFailErrno("close", path_);
}

std::int64_t RegularSize(File& file) {
    struct stat st;
    if (::fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return std::int64_t{st.st_size};
}

void SeekTo(File& file, std::int64_t offset) {
    if (::lseek(file.fd(), static_cast<off_t>(offset), SEEK_SET) < 0)
        IoFailErrno("seek", file.path());
}

bool ReadAt(File& file, char* to, std::int64_t offset, std::size_t n) {
    while (n > 0) {
        const ssize_t got = ::pread(file.fd(), to, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // End of file leaves errno as it was, so the caller would report a stale error.
            if (got == 0) errno = EIO;
            return false;
        }
        to += got;
        offset += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace common
