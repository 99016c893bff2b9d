#include "common/replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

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

}  // namespace

ReplacementFile::ReplacementFile(std::string path) : path_(std::move(path)) {
    std::random_device random;
    for (int attempt = 0;; ++attempt) {
        temp_path_ = TempNameFor(path_, random);
        int fd =
            ::open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            file_ = File(fd, temp_path_);
            break;
        }
        if (errno != EEXIST || attempt == 100) IoFailErrno("create", temp_path_);
    }
    RemoveOnFailure(temp_path_);
}

ReplacementFile::~ReplacementFile() {
    if (committed_) return;
    file_ = File();
    ::unlink(temp_path_.c_str());
    RemoveOnFailure("");
}

void ReplacementFile::Commit() {
    file_.Close();
    if (::rename(temp_path_.c_str(), path_.c_str()) != 0) IoFailErrno("rename", path_);
    committed_ = true;
    RemoveOnFailure("");
}

}  // namespace common
