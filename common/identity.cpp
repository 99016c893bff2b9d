#include "common/identity.h"

#include <grp.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "common/fail.h"
#include "common/layout.h"

namespace common {
namespace {

// The line a failure adds once the run has become the home owner, kept where
// a run out of memory still finds it; empty before.
char ran_as[PATH_MAX + 128];
std::size_t ran_as_length = 0;

void Append(std::string_view text) {
    std::size_t n = std::min(text.size(), sizeof ran_as - ran_as_length);
    std::memcpy(ran_as + ran_as_length, text.data(), n);
    ran_as_length += n;
}

}  // namespace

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
    Append("This run as root ran as ");
    Append(layout::kUser);
    Append(", the owner of ");
    Append(home);
    Append(".\n");
}

std::string_view RanAsHomeOwner() {
    return {ran_as, ran_as_length};
}

bool BecomesHomeOwner(const std::string& home) {
    struct stat st {};
    return ::geteuid() == 0 && ::stat(home.c_str(), &st) == 0 && st.st_uid != 0;
}

}  // namespace common
