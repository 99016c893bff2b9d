#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "common/cleanup.h"
#include "common/command.h"
#include "common/fail.h"
#include "common/file.h"
#include "common/logappend.h"
#include "common/replace.h"
#include "tests/support/sandbox.h"
#include "tests/support/signals.h"
#include "tests/support/tempdir.h"
#include "tests/support/umask.h"

namespace {
namespace fs = std::filesystem;

TEST(FileExists, MissingOnlyWhenStatSaysNoSuchFile) {
    TempDir dir;
    sandbox::WriteFile(dir / "there", "");
    EXPECT_TRUE(common::FileExists(dir / "there"));
    EXPECT_FALSE(common::FileExists(dir / "absent"));
    // A path through a plain file fails with ENOTDIR, which counts as there.
    EXPECT_TRUE(common::FileExists(dir / "there/below"));
}

TEST(AppendLogLine, CreatesAppendsAndMendsATornEnd) {
    TempDir dir;
    std::string log = dir / "x.log";
    common::AppendLogLine(log, "1 2 3");
    EXPECT_EQ(sandbox::ReadFile(log), "1 2 3\n");
    common::AppendLogLine(log, "4 5 6");
    EXPECT_EQ(sandbox::ReadFile(log), "1 2 3\n4 5 6\n");

    // A torn last line gets a blank and a line feed, which make it a line
    // that no reader takes; one that ends at a CR has its end already.
    const struct {
        const char* before;
        const char* after;
    } mends[] = {
        {"1 2 3\n4 5", "1 2 3\n4 5 \n7 8 9\n"},   {"1 2 3\n4 5 6", "1 2 3\n4 5 6 \n7 8 9\n"},
        {"1 2 3\n4 5 ", "1 2 3\n4 5  \n7 8 9\n"}, {"1 2 3\r", "1 2 3\r\n7 8 9\n"},
        {"1 2 3\r\n", "1 2 3\r\n7 8 9\n"},        {"", "7 8 9\n"},
    };
    for (const auto& m : mends) {
        sandbox::WriteFile(log, m.before);
        common::AppendLogLine(log, "7 8 9");
        EXPECT_EQ(sandbox::ReadFile(log), m.after) << '"' << m.before << '"';
    }
}

TEST(AppendLogLine, NewLogGetsTheBitsOfANewFile) {
    TempDir dir;
    mode_t old = ::umask(027);
    common::AppendLogLine(dir / "x.log", "1");
    ::umask(old);
    struct stat st;
    ASSERT_EQ(::stat((dir / "x.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// The log opened with `flags` and locked whole (`type`) by this process, as
// another run or a reader would hold it; -1 when that fails.
int LockedLog(const std::string& log, int flags, short type) {
    int fd = ::open(log.c_str(), flags);
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    if (fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

// A sampler's append in a child process, which holds no lock of ours.
pid_t AppendInChild(const std::string& log, std::string_view line) {
    pid_t pid = ::fork();
    if (pid == 0) {
        common::AppendLogLine(log, line);
        ::_exit(0);
    }
    return pid;
}

// Two runs found the log torn at once; the other one is mending it (and
// holds the lock) while this one appends. Only one line feed may go in.
TEST(AppendLogLine, RunsThatMendATornLogTogetherAddOneLineFeed) {
    TempDir dir;
    std::string log = dir / "x.log";
    sandbox::WriteFile(log, "1 2 3\n4 5");
    int other = LockedLog(log, O_RDWR | O_APPEND, F_WRLCK);
    ASSERT_GE(other, 0);
    pid_t pid = AppendInChild(log, "7 8 9");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(::write(other, "\n6 6 6\n", 7), 7);
    ::close(other);
    int status;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(sandbox::ReadFile(log), "1 2 3\n4 5\n6 6 6\n7 8 9\n");
}

// Anyone who may read the log can lock it; a lock that is never let go
// must not hold the sample back: after about a second the run mends alone.
TEST(AppendLogLine, ALockNobodyLetsGoDoesNotHoldTheSampleBack) {
    TempDir dir;
    std::string log = dir / "x.log";
    sandbox::WriteFile(log, "1 2 3\n4 5");
    int other = LockedLog(log, O_RDONLY, F_RDLCK);
    ASSERT_GE(other, 0);
    pid_t pid = AppendInChild(log, "7 8 9");
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 500 && done == 0; ++i) {  // 10 s at most
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        done = ::waitpid(pid, &status, WNOHANG);
    }
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ::close(other);
    ASSERT_EQ(done, pid) << "the append waited on the lock";
    EXPECT_EQ(sandbox::ReadFile(log), "1 2 3\n4 5 \n7 8 9\n");
}

TEST(ReplacementFile, ReplacesAPlantedLinkWithoutFollowingIt) {
    TempDir dir;
    sandbox::WriteFile(dir / "victim", "precious");
    fs::create_symlink(dir / "victim", dir / "scratch");
    {
        common::ReplacementFile f(dir / "scratch");
        f.file().WriteAll("new");
        f.Commit();
    }
    EXPECT_EQ(sandbox::ReadFile(dir / "victim"), "precious");
    EXPECT_FALSE(fs::is_symlink(dir / "scratch"));
    EXPECT_EQ(sandbox::ReadFile(dir / "scratch"), "new");
}

TEST(ReplacementFile, AnUncommittedFileLeavesTheOldOneAndNoLitter) {
    TempDir dir;
    sandbox::WriteFile(dir / "page", "old");
    {
        common::ReplacementFile f(dir / "page");
        f.file().WriteAll("half");
    }
    EXPECT_EQ(sandbox::ReadFile(dir / "page"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

TEST(ReplacementFile, TakesTheModeOfTheRegularFileItReplacesOnlyWhenAsked) {
    using Bits = common::ReplacementFile::Bits;
    struct Case {
        Bits bits;
        const char* old;  // "file", "link" (to a file of that mode) or "none"
        mode_t old_mode;
        mode_t umask;
        mode_t expected;
    };
    const Case cases[] = {
        {Bits::kOfReplaced, "file", 0640, 022, 0640},
        {Bits::kOfReplaced, "file", 0644, 077, 0644},
        // Others' write is never taken over nor given.
        {Bits::kOfReplaced, "file", 0606, 0, 0604},
        {Bits::kOfReplaced, "file", 0666, 022, 0664},
        {Bits::kOfReplaced, "none", 0, 0, 0664},
        {Bits::kNewFile, "none", 0, 0, 0664},
        {Bits::kOfReplaced, "none", 0, 027, 0640},
        {Bits::kOfReplaced, "link", 0600, 022, 0644},
        {Bits::kNewFile, "file", 0666, 022, 0644},
        {Bits::kNewFile, "file", 0600, 022, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.old) + " " + std::to_string(c.old_mode) + ", umask " +
                     std::to_string(c.umask));
        TempDir dir;
        std::string page = dir / "page";
        std::string old = std::string(c.old) == "link" ? dir / "target" : page;
        if (std::string(c.old) != "none") {
            sandbox::WriteFile(old, "old");
            ASSERT_EQ(::chmod(old.c_str(), c.old_mode), 0);
        }
        if (std::string(c.old) == "link") fs::create_symlink(old, page);
        Umask mask(c.umask);
        common::ReplacementFile f(page, c.bits);
        f.file().WriteAll("new");
        f.Commit();
        EXPECT_EQ(ModeOf(page), c.expected);
        EXPECT_EQ(sandbox::ReadFile(page), "new");
    }
}

TEST(ReplacementFile, ASecondPendingFileIsAFaultOfTheProgram) {
    TempDir dir;
    EXPECT_DEATH(
        {
            common::ReplacementFile first(dir / "a");
            common::ReplacementFile second(dir / "b");
        },
        "a second fresh file .*/.b.* while .*/.a.* is pending");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 0);
    common::ReplacementFile first(dir / "a");
    first.Commit();
    common::ReplacementFile again(dir / "a");  // one after the other is fine
}

TEST(ReplacementFile, ATerminatingSignalRemovesTheFreshFileAndEndsTheRunAsKilled) {
    NoCoreDumps no_cores;
    for (int sig : EndingSignals()) {
        SCOPED_TRACE(strsignal(sig));
        TempDir dir;
        EXPECT_EXIT(
            {
                common::HandleSignals();
                common::ReplacementFile f(dir / "page");
                f.file().WriteAll("half");
                ::raise(sig);
            },
            ::testing::KilledBySignal(sig), "");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 0);
    }
}

// As under nohup: a signal the run was started with ignored stays ignored,
// and the run goes on to its end.
TEST(ReplacementFile, ASignalIgnoredAtTheStartStaysIgnored) {
    for (int sig : {SIGHUP, SIGUSR1, SIGRTMIN}) {
        SCOPED_TRACE(strsignal(sig));
        TempDir dir;
        EXPECT_EXIT(
            {
                ::signal(sig, SIG_IGN);
                common::HandleSignals();
                common::ReplacementFile f(dir / "page");
                f.file().WriteAll("whole");
                ::raise(sig);
                f.Commit();
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(sandbox::ReadFile(dir / "page"), "whole");
    }
}

TEST(CaptureCommand, CapturesStandardOutputIntoTheFixedName) {
    TempDir dir;
    fs::create_symlink(dir / "victim", dir / "cap");
    common::CaptureCommand("echo one; echo two; exit 3", dir / "cap");
    EXPECT_EQ(sandbox::ReadFile(dir / "cap"), "one\ntwo\n");
    EXPECT_FALSE(sandbox::Exists(dir / "victim"));
}

TEST(CaptureCommand, AMissingCommandLeavesAnEmptyCapture) {
    TempDir dir;
    sandbox::WriteFile(dir / "cap", "stale");
    common::CaptureCommand("/nonexistent/tool 2>/dev/null", dir / "cap");
    EXPECT_EQ(sandbox::ReadFile(dir / "cap"), "");
}

TEST(ShellWord, QuotesOnlyWhatTheShellWouldReadOtherwise) {
    EXPECT_EQ(common::ShellWord("/usr/local/bin/sensors"), "/usr/local/bin/sensors");
    EXPECT_EQ(common::ShellWord("/a b/it's"), "'/a b/it'\\''s'");
}

TEST(IoFail, ReportsOnStandardOutputAndExitsWithTheErrorNumber) {
    TempDir dir;
    sandbox::WriteFile(dir / "half", "x");
    EXPECT_EXIT(
        {
            common::RemoveOnFailure(dir / "half");
            common::File::OpenRead(dir / "absent");
        },
        ::testing::ExitedWithCode(ENOENT), "");
    // The child removed the half-written file on its way out.
    EXPECT_FALSE(sandbox::Exists(dir / "half"));
}

}  // namespace
