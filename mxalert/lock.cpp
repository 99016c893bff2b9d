#include "mxalert/lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/fail.h"

namespace mxalert {

StateLock::StateLock(const std::string& path) : path_(path) {
    // O_NONBLOCK: a FIFO planted at the name is refused below, not waited on.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd_ < 0) common::IoFailErrno("open", path);
    struct stat st;
    if (::fstat(fd_, &st) != 0) common::IoFailErrno("fstat", path);
    if (!S_ISREG(st.st_mode)) common::IoFail(ESPIPE, "open", path);
}

StateLock::~StateLock() {
    ::close(fd_);  // nothing written: the locks go with it
}

// Open file description locks: a lock belongs to this open file, so the
// two bytes are two locks of one run, and a second run's open is another
// owner.
bool StateLock::Set(short type, long byte, bool wait) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    for (;;) {
        if (::fcntl(fd_, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return true;
        if (errno == EINTR) continue;
        if (!wait && (errno == EAGAIN || errno == EACCES)) return false;
        common::IoFailErrno("lock", path_);
    }
}

void StateLock::HoldState() { Set(F_WRLCK, 0, true); }
void StateLock::ReleaseState() { Set(F_UNLCK, 0, true); }
bool StateLock::TrySending() { return Set(F_WRLCK, 1, false); }
void StateLock::ReleaseSending() { Set(F_UNLCK, 1, true); }

}  // namespace mxalert
