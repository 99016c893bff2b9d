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

[[noreturn]] void Stop(const std::string& folder, const std::string& why) {
    FailWithMessage("Stopped: " + folder + " " + why +
                        ", and a run as root acts only where nobody else can change anything: "
                        "run machine-setup.sh, or give " +
                        *stays_root_home + " to the panel's user.",
                    1);
}

// Accounts below this are the system's (Debian's UID_MIN), such as the
// prometheus account that owns /var/lib/prometheus.
constexpr uid_t kFirstUserId = 1000;

// Why the folder fails the rule, or nothing when it passes: `last` for the
// folder at the walk's end.
std::optional<std::string> Judge(const struct stat& st, FolderRule rule, bool last) {
    bool system = !last && rule.system_accounts_on_the_way && st.st_uid < kFirstUserId;
    if (st.st_uid != 0 && !system) return "belongs to uid " + std::to_string(st.st_uid);
    // Nobody else may rename or remove what is root's in a sticky folder.
    if (st.st_uid == 0 && (st.st_mode & S_ISVTX) && (!last || rule.sticky_last)) return {};
    if ((st.st_mode & S_IWGRP) && st.st_gid != 0)
        return "can be written by group " + std::to_string(st.st_gid);
    if (st.st_mode & S_IWOTH) return "can be written by anyone";
    return {};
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

std::string FolderOf(const std::string& file) {
    std::size_t slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return file.substr(0, slash);
}

FolderWalk Ended(FolderWalk::End end, std::string folder, std::string why = {}) {
    FolderWalk walk;
    walk.end = end;
    walk.folder = std::move(folder);
    walk.why = std::move(why);
    return walk;
}

FolderWalk Failed(int err, std::string_view operation, std::string path) {
    FolderWalk walk = Ended(FolderWalk::kError, std::move(path));
    walk.err = err;
    walk.operation = operation;
    return walk;
}

// What a run that stays root does with the walk's end.
void Act(const FolderWalk& walk) {
    if (walk.end == FolderWalk::kFails) Stop(walk.folder, walk.why);
    if (walk.end == FolderWalk::kError) IoFail(walk.err, walk.operation, walk.folder);
}

}  // namespace

// From / down by lstat alone, resolving each link itself, so no name is
// ever followed that the walk has not judged.
FolderWalk WalkToFolderOf(const std::string& file, FolderRule rule) {
    std::string folder = FolderOf(file);
    if (!folder.starts_with('/')) {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd)) return Failed(errno, "getcwd", folder);
        folder = std::string(cwd) + "/" + folder;
    }
    std::deque<std::string> pending;
    Push(pending, folder);
    std::string at;  // the folders passed so far, free of links; empty for /
    int links = 0;
    struct stat st {};
    if (::lstat("/", &st) != 0) return Failed(errno, "lstat", "/");
    if (auto why = Judge(st, rule, pending.empty())) return Ended(FolderWalk::kFails, "/", *why);
    while (!pending.empty()) {
        std::string part = std::move(pending.front());
        pending.pop_front();
        if (part == "..") {
            at.erase(at.empty() ? 0 : at.rfind('/'));
            continue;
        }
        std::string next = at + "/" + part;
        if (::lstat(next.c_str(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) return Ended(FolderWalk::kMissing, next);
            return Failed(errno, "lstat", next);
        }
        if (S_ISLNK(st.st_mode)) {
            if (st.st_uid != 0)
                return Ended(FolderWalk::kFails, next,
                             "is a link of uid " + std::to_string(st.st_uid));
            if (++links > 40) return Failed(ELOOP, "lstat", folder);
            char target[PATH_MAX];
            ssize_t n = ::readlink(next.c_str(), target, sizeof target);
            if (n < 0) return Failed(errno, "readlink", next);
            if (static_cast<std::size_t>(n) == sizeof target)
                return Failed(ENAMETOOLONG, "readlink", next);
            std::string_view to(target, static_cast<std::size_t>(n));
            Push(pending, to);
            if (to.starts_with('/')) at.clear();
            continue;
        }
        if (auto why = Judge(st, rule, pending.empty()))
            return Ended(FolderWalk::kFails, next, *why);
        if (!S_ISDIR(st.st_mode)) return Ended(FolderWalk::kMissing, next);
        at = std::move(next);
    }
    return Ended(FolderWalk::kPasses, at.empty() ? "/" : at);
}

void CheckRootRun(const std::string& home, std::span<const std::string> files) {
    if (::geteuid() != 0) return;
    stays_root_home = home;
    for (const std::string& file : files)
        Act(WalkToFolderOf(file, {}));
}

void CheckRootRunOutput(const std::string& file) {
    if (!stays_root_home) return;
    Act(WalkToFolderOf(file, {.sticky_last = true}));
}

}  // namespace common
