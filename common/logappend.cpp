#include "common/logappend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/fail.h"
#include "common/file.h"

namespace common {
namespace {

// A log we may append to but not read is taken to end with its line feed.
bool EndsTorn(int fd, const std::string& path) {
    struct stat st;
    if (::fstat(fd, &st) != 0) IoFailErrno("stat", path);
    if (st.st_size == 0) return false;
    char last;
    ssize_t n = ::pread(fd, &last, 1, st.st_size - 1);
    return n == 1 && last != '\n';
}

}  // namespace

void AppendLogLine(const std::string& path, std::string_view line) {
    int flags = O_APPEND | O_CLOEXEC | (FileExists(path) ? 0 : O_CREAT);
    int fd = ::open(path.c_str(), O_RDWR | flags, 0666);
    if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_WRONLY | flags, 0666);
    if (fd < 0) IoFailErrno("open", path);
    File log(fd, path);

    std::string text;
    if (EndsTorn(fd, path)) text += '\n';
    text.append(line);
    text += '\n';
    ssize_t n;
    do {
        n = ::write(fd, text.data(), text.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) IoFailErrno("write", path);
    if (static_cast<std::size_t>(n) != text.size()) IoFail(EIO, "write", path);
    log.Close();
}

}  // namespace common
