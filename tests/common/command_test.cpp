// The outside command: its time limit, its process group, its signals.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "common/command.h"
#include "tests/support/launch.h"
#include "tests/support/sandbox.h"
#include "tests/support/tempdir.h"

namespace {
using std::chrono::milliseconds;

double SecondsOf(void (*run)(const std::string&, const std::string&), const std::string& a,
                 const std::string& b) {
    auto start = std::chrono::steady_clock::now();
    run(a, b);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(CaptureCommand, AToolPastItsLimitIsEndedWithItsWholeGroup) {
    struct Case {
        const char* what;
        std::string line;
        double earliest, latest;
    };
    const Case cases[] = {
        {"ends on SIGTERM", "echo partial; sleep 60 & echo $! > pid; sleep 60", 0.3, 1.5},
        {"ignores SIGTERM", "trap '' TERM; echo partial; sleep 60 & echo $! > pid; sleep 60", 2.3,
         3.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string line = "cd '" + dir.path() + "'; " + c.line;
        double took = SecondsOf(
            [](const std::string& l, const std::string& cap) {
                common::CaptureCommand(l, cap, milliseconds(300));
            },
            line, dir / "cap");
        EXPECT_GE(took, c.earliest);
        EXPECT_LT(took, c.latest);
        EXPECT_EQ(sandbox::ReadFile(dir / "cap"), "partial\n");
        pid_t straggler = std::stoi(sandbox::ReadFile(dir / "pid"));
        for (int i = 0; i < 100 && !launch::Gone(straggler); ++i)
            std::this_thread::sleep_for(milliseconds(10));
        EXPECT_TRUE(launch::Gone(straggler)) << "a tool of the group still runs";
        if (!launch::Gone(straggler)) ::kill(straggler, SIGKILL);
    }
}

TEST(CaptureCommand, AToolWithinItsLimitIsWaitedForAndLeftAlone) {
    TempDir dir;
    double took = SecondsOf(
        [](const std::string& l, const std::string& cap) {
            common::CaptureCommand(l, cap, milliseconds(2000));
        },
        "sleep 0.5; echo done", dir / "cap");
    EXPECT_GE(took, 0.5);
    EXPECT_LT(took, 1.5);
    EXPECT_EQ(sandbox::ReadFile(dir / "cap"), "done\n");
}

// A tool that leaves a child behind: once its shell has ended, what is left
// of its group is ended too, so no run leaves a process behind.
TEST(CaptureCommand, WhatIsLeftOfTheGroupIsEndedWithTheShell) {
    struct Case {
        const char* what;
        std::string line;
    };
    const Case cases[] = {
        {"holding the capture open", "echo out; sleep 300 & echo $! > pid"},
        {"with its output elsewhere", "echo out; sleep 300 >/dev/null 2>&1 & echo $! > pid"},
        {"ignoring SIGTERM", "echo out; (trap '' TERM; exec sleep 300) & echo $! > pid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        common::CaptureCommand("cd '" + dir.path() + "'; " + c.line, dir / "cap");
        EXPECT_EQ(sandbox::ReadFile(dir / "cap"), "out\n");
        pid_t child = std::stoi(sandbox::ReadFile(dir / "pid"));
        for (int i = 0; i < 200 && !launch::Gone(child); ++i)
            std::this_thread::sleep_for(milliseconds(10));
        EXPECT_TRUE(launch::Gone(child)) << "the tool's child outlived it";
        if (!launch::Gone(child)) ::kill(child, SIGKILL);
    }
}

// The fixed name is a courtesy: where it cannot be replaced, the run still
// reads its own capture, and leaves neither the name nor a fresh file changed.
TEST(CaptureCommand, TheRunReadsItsOwnCaptureWhateverHoldsTheName) {
    struct Case {
        const char* what;
        bool folder;  // else a file that is left in place
    };
    for (Case c : {Case{"a folder at the name", true}, Case{"a plain old capture", false}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string name = dir / "cap";
        if (c.folder) std::filesystem::create_directory(name);
        if (!c.folder) sandbox::WriteFile(name, "old\n");
        common::File own = common::CaptureCommand("echo one; echo two", name);
        char buf[64];
        std::size_t n = own.Read(buf, sizeof buf);
        own.Close();
        EXPECT_EQ(std::string(buf, n), "one\ntwo\n");
        EXPECT_EQ(std::filesystem::is_directory(name), c.folder);
        if (!c.folder) {
            EXPECT_EQ(sandbox::ReadFile(name), "one\ntwo\n");
        }
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
            ++entries;
        EXPECT_EQ(entries, 1u) << "a fresh file was left behind";
    }
}

// The tool holds nothing of the run's: no terminal, no input, no other file.
// Started as the user by a root run, it must not reach root's terminal.
TEST(CaptureCommand, TheToolGetsASessionOfItsOwnAndNoDescriptorOfTheRun) {
    TempDir dir;
    std::string cap = dir / "cap";
    std::string err = dir / "err";
    EXPECT_EXIT(
        {
            // The run's input, error output and one more descriptor are
            // files (a terminal, for a run by hand); none is close-on-exec.
            int in = ::open("/dev/zero", O_RDONLY);
            int errors = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in < 0 || errors < 0 || ::dup2(in, 0) != 0 || ::dup2(errors, 2) != 2) ::_exit(3);
            common::CaptureCommand(
                "readlink /proc/$$/fd/0; test -p /proc/$$/fd/1 && echo out-pipe; "
                "test -p /proc/$$/fd/2 && echo err-pipe; ls /proc/$$/fd | tr '\\n' ' '; echo; "
                "echo $$; cut -d' ' -f6 /proc/$$/stat; echo complaint >&2",
                cap);
            ::_exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::istringstream out(sandbox::ReadFile(cap));
    std::string input, out_pipe, err_pipe, fds, shell, session;
    std::getline(out, input);
    std::getline(out, out_pipe);
    std::getline(out, err_pipe);
    std::getline(out, fds);
    out >> shell >> session;
    EXPECT_EQ(input, "/dev/null");
    EXPECT_EQ(out_pipe, "out-pipe");
    EXPECT_EQ(err_pipe, "err-pipe") << "the tool holds the run's standard error";
    EXPECT_EQ(fds, "0 1 2 ") << "the tool holds more of the run's descriptors";
    EXPECT_EQ(shell, session) << "the shell leads a session of its own";
    EXPECT_EQ(sandbox::ReadFile(err), "complaint\n") << "the tool's complaint is lost";
}

// A tool of a root run by hand runs as the user, whose processes may write
// into its standard error: what the run copies to its own is printable, and
// no more than 64 KiB a run, however many tools the run starts. The tool
// never waits on a full pipe for what is left out.
TEST(CaptureCommand, CopiesThePrintableStartOfTheToolsErrorOutput) {
    TempDir dir;
    std::string err = dir / "err";
    const std::string hostile =
        "\x1b]0;owned\x07\x1b[2J\xc2\x9bH\x9bHroot# +45.0\xc2\xb0"
        "C\n";  // 34 bytes
    std::string filler;
    while (filler.size() < 100000)
        filler += "xxxxxxx\n";
    sandbox::WriteFile(dir / "in", hostile + filler);
    EXPECT_EXIT(
        {
            int errors = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (errors < 0 || ::dup2(errors, 2) != 2) ::_exit(3);
            common::CaptureCommand("cat '" + dir / "in" + "' >&2; echo done", dir / "cap1");
            common::CaptureCommand("echo second >&2; echo done", dir / "cap2");
            ::_exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(sandbox::ReadFile(dir / "cap1"), "done\n") << "the tool waited on its error output";
    EXPECT_EQ(sandbox::ReadFile(dir / "cap2"), "done\n");
    // 65536 bytes copied: the hostile line and 65502 of the filler, which
    // cuts a line of it short.
    const std::string expected =
        "?]0;owned??[2J?H?Hroot# +45.0\xc2\xb0"
        "C\n" +
        filler.substr(0, 65502) +
        "\n(34498 more bytes of the tool's error output left out)\n"
        "(7 more bytes of the tool's error output left out)\n";
    const std::string got = sandbox::ReadFile(err);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_EQ(got.substr(0, 80), expected.substr(0, 80));
    EXPECT_EQ(got.substr(got.size() > 200 ? got.size() - 200 : 0),
              expected.substr(expected.size() - 200));
    EXPECT_TRUE(got == expected);
}

// The run ignores SIGPIPE and may hold signals back or ignore them; none of
// that may reach ps, ifconfig or sensors, which lead a process group of their own.
TEST(CaptureCommand, TheToolStartsWithDefaultSignalsInAGroupOfItsOwn) {
    TempDir dir;
    std::string cap = dir / "cap";
    EXPECT_EXIT(
        {
            ::signal(SIGPIPE, SIG_IGN);
            ::signal(SIGINT, SIG_IGN);
            ::signal(SIGXFSZ, SIG_IGN);
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, SIGTERM);
            sigaddset(&set, SIGHUP);
            ::sigprocmask(SIG_BLOCK, &set, nullptr);
            common::CaptureCommand(
                "grep -E '^Sig(Blk|Ign)' /proc/self/status; echo $$; cut -d' ' -f5 /proc/$$/stat",
                cap);
            ::_exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::istringstream out(sandbox::ReadFile(cap));
    std::string blocked, ignored, shell, group;
    out >> blocked >> blocked >> ignored >> ignored >> shell >> group;
    // The standard signals, 1 to 31; glibc's posix_spawn leaves its own two
    // internal ones ignored in whatever it starts.
    EXPECT_EQ(std::stoull(blocked, nullptr, 16) & 0x7FFFFFFF, 0u) << blocked;
    EXPECT_EQ(std::stoull(ignored, nullptr, 16) & 0x7FFFFFFF, 0u) << ignored;
    EXPECT_FALSE(shell.empty());
    EXPECT_EQ(shell, group) << "the shell leads its own group";
}

}  // namespace
