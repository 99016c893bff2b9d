#include "common/identity.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/fail.h"

namespace common {

void BecomeHomeOwner(const std::string& home) {
    if (::geteuid() != 0) return;
    struct stat st {};
    if (::stat(home.c_str(), &st) != 0) {
        if (errno == ENOENT) return;
        IoFailErrno("stat", home);
    }
    if (st.st_uid == 0) return;
    // Groups first, while the run may still set them.
    if (::setgroups(0, nullptr) != 0) IoFailErrno("setgroups", home);
    if (::setgid(st.st_gid) != 0) IoFailErrno("setgid", home);
    if (::setuid(st.st_uid) != 0) IoFailErrno("setuid", home);
    // Root's rights must be gone for good, saved ids included.
    if (::setuid(0) == 0 || ::seteuid(0) == 0) IoFail(EPERM, "setuid", home);
    uid_t ruid, euid, suid;
    gid_t rgid, egid, sgid;
    if (::getresuid(&ruid, &euid, &suid) != 0 || ::getresgid(&rgid, &egid, &sgid) != 0 ||
        ruid != st.st_uid || euid != st.st_uid || suid != st.st_uid || rgid != st.st_gid ||
        egid != st.st_gid || sgid != st.st_gid || ::getgroups(0, nullptr) != 0)
        IoFail(EPERM, "setuid", home);
}

bool BecomesHomeOwner(const std::string& home) {
    struct stat st {};
    return ::geteuid() == 0 && ::stat(home.c_str(), &st) == 0 && st.st_uid != 0;
}

}  // namespace common
