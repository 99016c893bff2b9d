#include "common/replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "common/cleanup.h"
#include "common/fail.h"

namespace common {
namespace {

std::string TempNameFor(const std::string& path, std::random_device& random) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string name = dir + "." + base + ".";
    unsigned bits = random();
    for (int i = 0; i < 6; ++i, bits /= 36)
        name += kLetters[bits % 36];
    return name;
}

// The permission bits a file of the run may have: never others' write.
constexpr mode_t kMostBits = 0775;

// Gives the fresh file the owner, group and mode of the file it replaces.
// It is created with no more than that mode, so it is never more open than
// the old one, not even for a moment.
void TakeBitsOf(const struct stat& old, const File& fresh) {
    if (::fchown(fresh.fd(), old.st_uid, old.st_gid) != 0 && errno != EPERM && errno != EINVAL)
        IoFailErrno("chown", fresh.path());
    if (::fchmod(fresh.fd(), old.st_mode & kMostBits) != 0) IoFailErrno("chmod", fresh.path());
}

}  // namespace

ReplacementFile::ReplacementFile(std::string path, Bits bits) : path_(std::move(path)) {
    struct stat old {};
    bool take_bits =
        bits == Bits::kOfReplaced && ::lstat(path_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    mode_t mode = take_bits ? old.st_mode & kMostBits : kMostBits & 0666;
    std::random_device random;
    for (int attempt = 0;; ++attempt) {
        temp_path_ = TempNameFor(path_, random);
        SignalsHeld held;
        // Open for reading too, for a run that reads back what it wrote
        // (PutInPlaceAndReadBack).
        int fd =
            ::open(temp_path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            RemoveOnFailure(temp_path_);
            file_ = File(fd, temp_path_);
            break;
        }
        if (errno != EEXIST || attempt == 100) IoFailErrno("create", temp_path_);
    }
    if (take_bits) TakeBitsOf(old, file_);
}

ReplacementFile::~ReplacementFile() {
    if (committed_) return;
    file_ = File();
    SignalsHeld held;
    // Best effort: the run is already on its way out, by a failure of its own.
    ::unlink(temp_path_.c_str());
    ForgetRemoval();
}

void ReplacementFile::Commit() {
    file_.Close();
    SignalsHeld held;
    if (::rename(temp_path_.c_str(), path_.c_str()) != 0) IoFailErrno("rename", path_);
    committed_ = true;
    ForgetRemoval();
}

File ReplacementFile::PutInPlaceAndReadBack() {
    if (::lseek(file_.fd(), 0, SEEK_SET) != 0) IoFailErrno("seek", path_);
    {
        SignalsHeld held;
        // A name another user holds: the fresh file goes, best effort, and
        // stays the run's alone through the descriptor either way.
        if (::rename(temp_path_.c_str(), path_.c_str()) != 0) ::unlink(temp_path_.c_str());
        committed_ = true;
        ForgetRemoval();
    }
    // Read under the fixed name, which the run's messages name.
    int fd = ::fcntl(file_.fd(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) IoFailErrno("read", path_);
    file_ = File();
    return File(fd, path_);
}

}  // namespace common
