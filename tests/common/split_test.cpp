// A root run that gives up its rights while its output goes into a folder
// only root may write: the user side's bytes reach the file through the root
// side, only after a run that succeeded, and at most as many as allowed.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/cleanup.h"
#include "common/fail.h"
#include "common/identity.h"
#include "common/output.h"
#include "common/split.h"
#include "tests/support/sandbox.h"
#include "tests/support/skip.h"
#include "tests/support/tempdir.h"

namespace {
namespace fs = std::filesystem;

constexpr uid_t kUser = 4242;
constexpr gid_t kGroup = 4243;

struct Outcome {
    int status = -1;  // the exit status, or -1 when the run did not exit
    int signal = 0;
    std::string out;
};

// Runs `step` as a whole run would, in a child with standard output on a pipe.
template <class Step>
Outcome InChild(Step step) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        step();
        std::_Exit(0);
    }
    ::close(fds[1]);
    Outcome o;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        o.out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) o.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
    return o;
}

// A home folder of the user's and a folder only root may write, with the
// last good file in it.
struct RootOnly {
    TempDir dir;
    std::string home = dir / "home";
    std::string folder = dir / "node-exporter";
    std::string file = folder + "/moxbrel.prom";
    RootOnly() {
        fs::create_directory(home);
        fs::create_directory(folder);
        ::chown(home.c_str(), kUser, kGroup);
        ::chmod(folder.c_str(), 0755);
        sandbox::WriteFile(file, "last good\n");
        ::chmod(file.c_str(), 0644);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename());
        return names;
    }
};

// The user side of one run: what it prints, what it writes as the output,
// and its exit status.
struct UserSide {
    std::string message;
    std::string output;
    int status;
};

// The most the run in hand may write, whatever the folder.
std::size_t most_in_run = common::kNoOutputLimit;

void RunSplit(const RootOnly& where, const UserSide& side, std::size_t most) {
    most_in_run = most;
    common::SplitForRootOutput(where.home, &where.file,
                               [](const std::string&) { return most_in_run; });
    common::BecomeHomeOwner(where.home);
    if (::geteuid() != kUser) std::_Exit(100);
    common::WriteStdout(side.message);
    common::Output out(&where.file);
    out.Write(side.output);
    out.Commit();
    std::_Exit(side.status);
}

TEST(SplitForRootOutput, TheRootSideWritesWhatTheUserSideMadeOnlyAfterItSucceeded) {
    MOXBREL_NEED(::geteuid() == 0, "needs root to give a run's rights up");
    const std::string at_limit(1 << 20, 'x');
    struct Case {
        const char* what;
        UserSide side;
        std::size_t most;
        int status;
        std::string out;       // "FILE" stands for the file
        bool replaced;
    };
    const Case cases[] = {
        {"a run that succeeds", {"", "moxbrel_up 1\n", 0}, 1 << 20, 0, "", true},
        {"its messages pass", {"said\n", "moxbrel_up 1\n", 0}, 1 << 20, 0, "said\n", true},
        // A process of the user's may write into the user side's descriptors.
        {"its messages reach root's terminal with no control",
         {"\x1b]0;root\x07 \xc2\x9b" "2J \x9b" "31m 45 \xc2\xb0" "C\n", "moxbrel_up 1\n", 0},
         1 << 20, 0, "?]0;root? ?2J ?31m 45 \xc2\xb0" "C\n", true},
        {"exactly the limit", {"", at_limit, 0}, 1 << 20, 0, "", true},
        {"past the limit", {"", at_limit + "x", 0}, 1 << 20, 27,
         "Runtime error 27 at write FILE\n", false},
        {"no limit", {"", at_limit + at_limit, 0}, common::kNoOutputLimit, 0, "", true},
        {"a run that fails", {"The file does not exist.\n", "half", 1}, 1 << 20, 1,
         "The file does not exist.\n", false},
        {"its error number", {"", "half", 28}, 1 << 20, 28, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RootOnly where;
        Outcome o = InChild([&] { RunSplit(where, c.side, c.most); });
        EXPECT_EQ(o.status, c.status);
        std::string out = c.out;
        if (auto at = out.find("FILE"); at != std::string::npos) out.replace(at, 4, where.file);
        EXPECT_EQ(o.out, out);
        EXPECT_EQ(where.Names(), std::vector<std::string>{"moxbrel.prom"});
        std::string now = sandbox::ReadFile(where.file);
        EXPECT_TRUE(now == (c.replaced ? c.side.output : "last good\n")) << now.substr(0, 40);
        struct stat st {};
        ASSERT_EQ(::stat(where.file.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_mode & 0777, 0644u);
    }
}

// SIGTERM to the root side ends the user side too, and leaves the file.
TEST(SplitForRootOutput, ATerminatingSignalEndsBothSides) {
    MOXBREL_NEED(::geteuid() == 0, "needs root to give a run's rights up");
    RootOnly where;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t run = ::fork();
    if (run == 0) {
        ::dup2(ready[1], 1);
        ::close(ready[0]);
        ::close(ready[1]);
        common::HandleSignals();
        common::SplitForRootOutput(where.home, &where.file);
        // The user side: half its output, then it says who it is (through
        // the root side) and waits to be ended.
        common::Output out(&where.file);
        out.Write("half");
        common::WriteStdout(std::to_string(::getpid()));
        ::pause();
        std::_Exit(0);
    }
    ::close(ready[1]);
    char buf[32] = {};
    ASSERT_GT(::read(ready[0], buf, sizeof buf - 1), 0);
    ::close(ready[0]);
    pid_t user_side = std::atoi(buf);
    ASSERT_GT(user_side, 0);
    EXPECT_NE(user_side, run) << "no user side of its own";
    ASSERT_EQ(::kill(run, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(run, &status, 0), run);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    // Gone, or a zombie that waits for whoever took it over.
    auto gone = [user_side] {
        std::string stat = sandbox::Exists("/proc/" + std::to_string(user_side) + "/stat")
                               ? sandbox::ReadFile("/proc/" + std::to_string(user_side) + "/stat")
                               : "";
        std::size_t end = stat.rfind(')');
        return end == std::string::npos || stat.compare(end, 3, ") Z") == 0;
    };
    for (int i = 0; i < 500 && !gone(); ++i)
        ::usleep(10'000);
    EXPECT_TRUE(gone()) << "the user side lives on";
    EXPECT_EQ(sandbox::ReadFile(where.file), "last good\n");
    EXPECT_EQ(where.Names(), std::vector<std::string>{"moxbrel.prom"});
}

// The rule of a run that stays root, and a folder of a system account on
// the way; the folder's own name free of links when it passes.
TEST(RootOnlyFolder, TakesOnlyFoldersNoOneButRootMayChange) {
    MOXBREL_NEED(::geteuid() == 0, "needs root to own folders");
    enum class Make {
        kRoot,
        kWritableByGroupZero,
        kWritableByAGroup,
        kWritableByAnyone,
        kSticky,
        kUsers,
        kRootsLinkInPath,
        kUsersLinkInPath,
        kUnderUsers,
        kUnderSystemAccounts,
        kSystemAccounts,
        kMissing,
        kRelative,
    };
    struct Case {
        Make make;
        bool root_only;
    };
    const Case cases[] = {
        {Make::kRoot, true},
        {Make::kWritableByGroupZero, true},
        {Make::kWritableByAGroup, false},
        {Make::kWritableByAnyone, false},
        {Make::kSticky, false},
        {Make::kUsers, false},
        {Make::kRootsLinkInPath, true},
        {Make::kUsersLinkInPath, false},
        {Make::kUnderUsers, false},
        {Make::kUnderSystemAccounts, true},
        {Make::kSystemAccounts, false},
        {Make::kMissing, false},
        {Make::kRelative, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.make));
        TempDir dir;  // in /tmp: sticky above the folder is no fault
        std::string top = dir / "top";
        std::string folder = top + "/folder";
        fs::create_directories(folder);
        ::chmod(top.c_str(), 0755);
        ::chmod(folder.c_str(), 0755);
        std::string file = folder + "/moxbrel.prom";
        const fs::path before = fs::current_path();
        switch (c.make) {
            case Make::kRoot:
                break;
            case Make::kWritableByGroupZero:
                ::chmod(folder.c_str(), 0775);
                break;
            case Make::kWritableByAGroup:
                ::chown(folder.c_str(), 0, kGroup);
                ::chmod(folder.c_str(), 0775);
                break;
            case Make::kWritableByAnyone:
                ::chmod(folder.c_str(), 0777);
                break;
            case Make::kSticky:
                ::chmod(folder.c_str(), 01777);
                break;
            case Make::kUsers:
                ::chown(folder.c_str(), kUser, kGroup);
                break;
            case Make::kUnderUsers:
                ::chown(top.c_str(), kUser, kGroup);
                break;
            case Make::kUnderSystemAccounts:
                ::chown(top.c_str(), 110, 110);
                break;
            case Make::kSystemAccounts:
                ::chown(folder.c_str(), 110, 110);
                break;
            case Make::kRootsLinkInPath:
            case Make::kUsersLinkInPath:
                ASSERT_EQ(::symlink("top/folder", (dir / "link").c_str()), 0);
                if (c.make == Make::kUsersLinkInPath) {
                    ASSERT_EQ(::lchown((dir / "link").c_str(), kUser, kGroup), 0);
                }
                file = dir / "link/moxbrel.prom";
                break;
            case Make::kMissing:
                file = folder + "/gone/moxbrel.prom";
                break;
            case Make::kRelative:
                fs::current_path(top);
                file = "folder/../folder/moxbrel.prom";
                break;
        }
        std::optional<std::string> found = common::RootOnlyFolder(file);
        fs::current_path(before);
        EXPECT_EQ(found.has_value(), c.root_only) << file;
        if (found) {
            EXPECT_EQ(*found, fs::canonical(folder).string()) << file;
        }
    }
    EXPECT_EQ(common::RootOnlyFolder("/moxbrel.prom"), "/");
    EXPECT_EQ(common::RootOnlyFolder("/tmp/moxbrel.prom"), std::nullopt);
}

}  // namespace
