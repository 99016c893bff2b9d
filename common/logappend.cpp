#include "common/logappend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "common/fail.h"
#include "common/file.h"

namespace common {
namespace {

// The log's last byte, or a line feed when it is empty, or when we may
// append to it but not read it (it is then taken to end with its line feed).
char LastByte(const File& log) {
    struct stat st;
    if (::fstat(log.fd(), &st) != 0) IoFailErrno("stat", log.path());
    char last = '\n';
    if (st.st_size > 0 && ::pread(log.fd(), &last, 1, st.st_size - 1) != 1) last = '\n';
    return last;
}

// What ends the torn last line of a log that ends in `last`. A write cut
// short inside its last field can leave text that still reads as a sample
// ("1797940800 1636488 1" of "1797940800 1636488 12345"); a blank before the
// line feed makes it a line that both charts refuse, as neither takes a line
// that ends in a blank. A log that ends at a CR has its line end already
// (no sample holds a CR): the LF only makes it CR LF, with no empty line.
std::string_view Mend(char last) {
    if (last == '\n') return "";
    if (last == '\r') return "\n";
    return " \n";
}

// Runs that overlap with a torn log would each add a line feed. Only they
// take this lock (held until the log is closed) and look again under it;
// the usual append stays lock-free. The lock is only tried, for about a
// second: anyone who may read the log can hold a lock on it, and no sample
// waits on that. A file system without locks is mended without one.
void LockForMending(const File& log) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const struct timespec pause = {0, 10'000'000};
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (::fcntl(log.fd(), F_SETLK, &lock) == 0) return;
        if (errno != EACCES && errno != EAGAIN && errno != EINTR) return;
        ::nanosleep(&pause, nullptr);  // a pause cut short only tries again sooner
    }
}

// A log that others may write (made under umask 000, or by hand) lets any
// local user falsify the history: its others' write goes before the line.
void ShutOutOthers(const File& log) {
    struct stat st;
    if (::fstat(log.fd(), &st) != 0) IoFailErrno("stat", log.path());
    if ((st.st_mode & S_IWOTH) != 0 && ::fchmod(log.fd(), st.st_mode & 07775) != 0)
        IoFailErrno("chmod", log.path());
}

}  // namespace

void AppendLogLine(const std::string& path, std::string_view line) {
    int flags = O_APPEND | O_CLOEXEC | (FileExists(path) ? 0 : O_CREAT);
    int fd = OpenRegular(path, O_RDWR | flags, 0664);
    if (fd < 0 && errno == EACCES) fd = OpenRegular(path, O_WRONLY | flags, 0664);
    if (fd < 0) IoFailErrno("open", path);
    File log(fd, path);
    ShutOutOthers(log);

    std::string text;
    if (!Mend(LastByte(log)).empty()) {
        LockForMending(log);
        text += Mend(LastByte(log));
    }
    text.append(line);
    text += '\n';
    log.WriteAll(text);
    log.Close();
}

}  // namespace common
