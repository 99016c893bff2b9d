#include "common/rootstay.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <optional>
#include <string_view>

#include "common/fail.h"

namespace common {
namespace {

// The home folder of a run that stays root, once CheckRootRun has found it so.
std::optional<std::string> stays_root_home;

enum class Last { kStrict, kStickyPasses };

[[noreturn]] void Stop(const std::string& folder, const std::string& why) {
    FailWithMessage("Stopped: " + folder + " " + why +
                        ", and a run as root acts only where nobody else can change anything: "
                        "run machine-setup.sh, or give " +
                        *stays_root_home + " to the panel's user.",
                    1);
}

bool StickyRoots(const struct stat& st) {
    return st.st_uid == 0 && (st.st_mode & S_ISVTX);
}

// The folder is root's and only root can change it (or, where `sticky`
// allows, nobody else can change what is root's in it).
void Judge(const std::string& folder, const struct stat& st, bool sticky) {
    if (st.st_uid != 0) Stop(folder, "belongs to uid " + std::to_string(st.st_uid));
    if (sticky && StickyRoots(st)) return;
    if ((st.st_mode & S_IWGRP) && st.st_gid != 0)
        Stop(folder, "can be written by group " + std::to_string(st.st_gid));
    if (st.st_mode & S_IWOTH) Stop(folder, "can be written by anyone");
}

void Push(std::deque<std::string>& pending, std::string_view path) {
    std::deque<std::string> parts;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        if (!part.empty() && part != ".") parts.emplace_back(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    pending.insert(pending.begin(), parts.begin(), parts.end());
}

// From / down to `folder` by lstat alone, resolving each link itself, so no
// name is ever followed that the walk has not judged.
void CheckChain(std::string folder, Last last) {
    if (!folder.starts_with('/')) {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd)) IoFailErrno("getcwd", folder);
        folder = std::string(cwd) + "/" + folder;
    }
    std::deque<std::string> pending;
    Push(pending, folder);
    std::string at;  // the folders passed so far, free of links; empty for /
    int links = 0;
    struct stat st {};
    if (::lstat("/", &st) != 0) IoFailErrno("lstat", "/");
    Judge("/", st, pending.empty() ? last == Last::kStickyPasses : true);
    while (!pending.empty()) {
        std::string part = std::move(pending.front());
        pending.pop_front();
        if (part == "..") {
            at.erase(at.empty() ? 0 : at.rfind('/'));
            continue;
        }
        std::string next = at + "/" + part;
        if (::lstat(next.c_str(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) return;  // nothing further to take
            IoFailErrno("lstat", next);
        }
        if (S_ISLNK(st.st_mode)) {
            if (st.st_uid != 0) Stop(next, "is a link of uid " + std::to_string(st.st_uid));
            if (++links > 40) IoFail(ELOOP, "lstat", folder);
            char target[PATH_MAX];
            ssize_t n = ::readlink(next.c_str(), target, sizeof target);
            if (n < 0) IoFailErrno("readlink", next);
            if (static_cast<std::size_t>(n) == sizeof target)
                IoFail(ENAMETOOLONG, "readlink", next);
            std::string_view to(target, static_cast<std::size_t>(n));
            Push(pending, to);
            if (to.starts_with('/')) at.clear();
            continue;
        }
        Judge(next, st, pending.empty() ? last == Last::kStickyPasses : true);
        if (!S_ISDIR(st.st_mode)) return;  // the program meets ENOTDIR itself
        at = std::move(next);
    }
}

std::string FolderOf(const std::string& file) {
    std::size_t slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return file.substr(0, slash);
}

}  // namespace

void CheckRootRun(const std::string& home, std::span<const std::string> files) {
    if (::geteuid() != 0) return;
    stays_root_home = home;
    for (const std::string& file : files)
        CheckChain(FolderOf(file), Last::kStrict);
}

void CheckRootRunOutput(const std::string& file) {
    if (!stays_root_home) return;
    CheckChain(FolderOf(file), Last::kStickyPasses);
}

}  // namespace common
