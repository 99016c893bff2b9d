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

void RunSplit(const RootOnly& where, const UserSide& side, std::size_t most) {
    common::SplitForRootOutput(where.home, &where.file, most);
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
        common::SplitForRootOutput(where.home, &where.file, 1 << 20);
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

TEST(InRootOnlyFolder, TakesOnlyFoldersNoOneButRootMayChange) {
    MOXBREL_NEED(::geteuid() == 0, "needs root to own folders");
    enum class Make {
        kRoot,
        kGroupWritable,
        kSticky,
        kUsers,
        kLinkInPath,
        kUnderUsers,
        kUnderSystemAccounts,
        kSystemAccounts
    };
    struct Case {
        Make make;
        bool root_only;
    };
    const Case cases[] = {
        {Make::kRoot, true},          {Make::kGroupWritable, false}, {Make::kSticky, false},
        {Make::kUsers, false},        {Make::kLinkInPath, false},    {Make::kUnderUsers, false},
        {Make::kUnderSystemAccounts, true}, {Make::kSystemAccounts, false},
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
        if (c.make == Make::kGroupWritable) ::chmod(folder.c_str(), 0775);
        if (c.make == Make::kSticky) ::chmod(folder.c_str(), 01777);
        if (c.make == Make::kUsers) ::chown(folder.c_str(), kUser, kGroup);
        if (c.make == Make::kUnderUsers) ::chown(top.c_str(), kUser, kGroup);
        if (c.make == Make::kUnderSystemAccounts) ::chown(top.c_str(), 110, 110);
        if (c.make == Make::kSystemAccounts) ::chown(folder.c_str(), 110, 110);
        if (c.make == Make::kLinkInPath) {
            ASSERT_EQ(::symlink(folder.c_str(), (dir / "link").c_str()), 0);
            file = dir / "link/moxbrel.prom";
        }
        EXPECT_EQ(common::InRootOnlyFolder(file), c.root_only) << file;
    }
    EXPECT_TRUE(common::InRootOnlyFolder("/moxbrel.prom"));
    EXPECT_FALSE(common::InRootOnlyFolder("/tmp/moxbrel.prom"));
}

}  // namespace
