// The programs that run an outside tool and write a file, against what can
// go wrong around them: a log that is no regular file or sits on a full disk,
// a tool that never ends, a run that is killed.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "common/layout.h"
#include "tests/faults/setup.h"
#include "tests/support/launch.h"
#include "tests/support/sandbox.h"
#include "tests/support/signals.h"
#include "tests/support/skip.h"
#include "tests/support/tempdir.h"

namespace {
namespace fs = std::filesystem;
using launch::Seconds;

const std::string kProject{common::layout::kProjectDir};

struct SamplerKind {
    std::string program;
    std::string log;   // below kProject
    std::string tool;  // the fake tool's place in the sandbox
    std::string good_report;
    std::regex line;  // a sample of the good report
};

const SamplerKind kSamplers[] = {
    {"netsampler", "/netst.log", "/fakebin/ifconfig", "echo ppp0; echo 'RX bytes:7 TX bytes:8'",
     std::regex("[0-9]{10} 7 8")},
    {"tempsampler", "/tempst.log", "/usr/local/bin/sensors", "echo 'CPU Temp: +45.5 C'",
     std::regex("[0-9]{10} 45 -1 -1")},
};

void Tool(const SamplerKind& s, const std::string& body) {
    sandbox::WriteScript(sandbox::Path(s.tool), body);
}

TEST(SamplerFaults, ALogThatIsNoRegularFileEndsWithTheRuntimeError) {
    struct Case {
        const char* what;
        int status;
    };
    for (const SamplerKind& s : kSamplers) {
        for (Case c : {Case{"directory", 21}, Case{"FIFO", 29}}) {
            SCOPED_TRACE(s.program + " on a " + c.what);
            sandbox::Reset();
            Tool(s, s.good_report);
            std::string log = sandbox::Path(kProject + s.log);
            if (c.status == 21) {
                fs::create_directory(log);
            } else {
                ASSERT_EQ(::mkfifo(log.c_str(), 0666), 0);
            }
            launch::Outcome r = launch::Child(sandbox::Program(s.program)).Wait(Seconds(10));
            EXPECT_FALSE(r.timed_out);
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.out,
                      "Runtime error " + std::to_string(c.status) + " at open " + log + "\n");
        }
    }
}

// A log on a small file system of its own, in a private mount namespace, so
// that the disk fills up in the middle of a sample line.
TEST(SamplerFaults, AFullDiskIsReportedAndTheNextSampleStandsOnItsOwnLine) {
    MOXBREL_NEED(::geteuid() == 0 && std::system("unshare -m true 2>/dev/null") == 0,
                 "needs root and unshare -m to mount a small tmpfs over the project folder");
    for (const SamplerKind& s : kSamplers) {
        SCOPED_TRACE(s.program);
        sandbox::Reset();
        Tool(s, s.good_report);
        TempDir out;
        // Full lines up to 6 bytes short of a page: the sample's first 6
        // bytes still fit, the rest needs a page that is not there.
        std::string seed;
        while (seed.size() + 21 <= 4090)
            seed += "1797940800 1000 2000\n";
        seed += std::string(4090 - seed.size() - 1, '9') + "\n";
        sandbox::WriteFile(out / "seed", seed);
        std::string dir = sandbox::Path(kProject);
        std::string log = dir + s.log;
        // The tmpfs over it is root's alone (mode 0755, not the 1777 it gets by
        // default), as the project folder of a root run must be.
        std::string script =
            "set -e\n"
            "mount -t tmpfs -o size=64k,mode=0755 tmpfs '" +
            dir +
            "'\n"
            "cp '" +
            out / "seed" + "' '" + log +
            "'\n"
            "dd if=/dev/zero of='" +
            dir +
            "/filler' bs=4096 2>/dev/null || true\n"
            "set +e\n"
            "'" +
            sandbox::Program(s.program) + "' > '" + out / "out1" + "'; echo $? > '" +
            out / "status1" +
            "'\n"
            "rm '" +
            dir +
            "/filler'\n"
            "'" +
            sandbox::Program(s.program) + "' > '" + out / "out2" + "'; echo $? > '" +
            out / "status2" +
            "'\n"
            "cp '" +
            log + "' '" + out / "log" + "'\n";
        sandbox::WriteFile(out / "script", script);
        std::string command = "PATH='" + sandbox::FakeBin() + ":/usr/sbin:/usr/bin:/sbin:/bin' " +
                              "unshare -m sh '" + out / "script" + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);

        EXPECT_EQ(sandbox::ReadFile(out / "status1"), "28\n");
        EXPECT_EQ(sandbox::ReadFile(out / "out1"), "Runtime error 28 at write " + log + "\n");
        EXPECT_EQ(sandbox::ReadFile(out / "status2"), "0\n");
        EXPECT_EQ(sandbox::ReadFile(out / "out2"), "");
        std::string after = sandbox::ReadFile(out / "log");
        ASSERT_GT(after.size(), seed.size() + 8);
        EXPECT_EQ(after.substr(0, seed.size()), seed);
        std::string rest = after.substr(seed.size());  // torn head, its mend, the next sample
        // The mend's blank makes the torn head a line that no reader takes.
        EXPECT_TRUE(std::regex_match(rest.substr(0, 8), std::regex("[0-9]{6} \n"))) << rest;
        std::string next = rest.substr(8);
        ASSERT_FALSE(next.empty());
        EXPECT_EQ(next.back(), '\n');
        next.pop_back();
        EXPECT_TRUE(std::regex_match(next, s.line)) << next;
    }
}

// About 20 seconds, the time limit of an outside command: both samplers run
// at once to wait it out only once.
TEST(SamplerFaults, AHungToolIsEndedAtTheLimitAndTheRunGoesOn) {
    struct Case {
        const SamplerKind& sampler;
        std::string body;
        std::string fields;  // what the sample logs after the stamp
    };
    const Case cases[] = {
        // The tool gives up on SIGTERM.
        {kSamplers[0], "echo 'ppp0 Link'; exec sleep 600", " -1 -1"},
        // It ignores SIGTERM, but the shell that started it ends, so SIGKILL
        // follows at once; what it printed first is kept.
        {kSamplers[1], "echo 'CPU Temp: +45.5 C'; trap '' TERM; sleep 600; sleep 600", " 45 -1 -1"},
    };
    sandbox::Reset();
    std::vector<launch::Child> runs;
    for (const Case& c : cases) {
        Tool(c.sampler, c.body);
        runs.emplace_back(sandbox::Program(c.sampler.program));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.sampler.program);
        launch::Outcome r = runs[i].Wait(Seconds(40));
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 0);
        EXPECT_GE(r.took.count(), 20);
        EXPECT_LT(r.took.count(), 23);
        std::string log = sandbox::ReadFile(sandbox::Path(kProject + c.sampler.log));
        EXPECT_TRUE(std::regex_match(log, std::regex("[0-9]{10}" + c.fields + "\n"))) << log;
    }
}

// Each program that runs a tool, and the fake tool it runs (the sensors
// tool at its fixed path, the others first on PATH).
struct ToolRun {
    std::string program;
    std::string tool;
};
const ToolRun kToolRuns[] = {
    {"netsampler", "/fakebin/ifconfig"},
    {"tempsampler", "/usr/local/bin/sensors"},
    {"statuspage", "/fakebin/ps"},
};

// What cron, timeout(1) or a shutdown does to a run whose tool hangs.
TEST(SamplerFaults, AKilledRunLeavesNoFreshFileAndEndsItsTool) {
    NoCoreDumps no_cores;
    for (const ToolRun& c : kToolRuns) {
        for (int sig : EndingSignals()) {
            SCOPED_TRACE(c.program + " and " + strsignal(sig));
            sandbox::Reset();
            std::string pid_file = sandbox::Path("/tool.pid");
            sandbox::WriteScript(sandbox::Path(c.tool),
                                 "echo partial; echo $$ > '" + pid_file + "'; exec sleep 600");
            launch::Child run(sandbox::Program(c.program));
            std::string pid_text = launch::AwaitContent(pid_file);
            ASSERT_FALSE(pid_text.empty()) << "the tool never started";
            pid_t tool = std::stoi(pid_text);
            run.Signal(sig);
            launch::Outcome r = run.Wait(Seconds(10));
            EXPECT_FALSE(r.timed_out);
            EXPECT_EQ(r.signal, sig);
            EXPECT_EQ(faults_setup::FreshFiles(sandbox::Path("/tmp")), std::vector<std::string>{});
            for (int i = 0; i < 200 && !launch::Gone(tool); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_TRUE(launch::Gone(tool)) << "the tool still runs";
            if (!launch::Gone(tool)) ::kill(tool, SIGKILL);
        }
    }
}

// A tool that starts a child in the background and returns: the run ends
// at once, and nothing of the tool's process group outlives it.
TEST(SamplerFaults, AToolsBackgroundChildDoesNotOutliveTheRun) {
    for (const ToolRun& c : kToolRuns) {
        SCOPED_TRACE(c.program);
        faults_setup::Lay();
        std::string pid_file = sandbox::Path("/child.pid");
        sandbox::WriteScript(sandbox::Path(c.tool), "sleep 300 & echo $! > '" + pid_file +
                                                        "'; echo $$ >> '" + pid_file +
                                                        "'; echo 'CPU Temp: +45.5 C'");
        launch::Outcome r = launch::Child(sandbox::Program(c.program)).Wait(Seconds(30));
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 0) << r.out;
        std::istringstream pids(sandbox::ReadFile(pid_file));
        pid_t child = 0, group = 0;
        pids >> child >> group;
        ASSERT_GT(child, 0);
        ASSERT_GT(group, 0);
        for (int i = 0; i < 200 && !launch::Gone(child); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(launch::Gone(child)) << "the tool's child still runs";
        // Nothing of the group is left but what only waits to be reaped.
        bool group_left = false;
        for (const auto& e : fs::directory_iterator("/proc")) {
            std::string name = e.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            pid_t pid = std::stoi(name);
            if (::getpgid(pid) == group && !launch::Gone(pid)) group_left = true;
        }
        EXPECT_FALSE(group_left) << "a process of the tool's group still runs";
        if (!launch::Gone(child)) ::kill(child, SIGKILL);
    }
}

// A full /tmp: a capture the run could not store whole is an error by the
// convention, naming the capture, and no sample or page comes of it.
TEST(SamplerFaults, ACaptureOnAFullDiskEndsTheRunAndNothingIsWritten) {
    MOXBREL_NEED(::geteuid() == 0 && std::system("unshare -m true 2>/dev/null") == 0,
                 "needs root and unshare -m to mount a small tmpfs over /tmp");
    struct Case {
        std::string program;
        std::string capture;  // the first capture of the run
        std::string output;   // what must stay as it was
    };
    const Case cases[] = {
        {"netsampler", "/tmp/mxntmp", kProject + "/netst.log"},
        {"tempsampler", "/tmp/tempst.tmp", kProject + "/tempst.log"},
        {"statuspage", "/tmp/mxptmp", faults_setup::kPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        faults_setup::Lay();
        sandbox::WriteScript(sandbox::Path("/usr/local/bin/sensors"), "echo 'CPU Temp: +45.5 C'");
        std::string output = sandbox::Path(c.output);
        sandbox::WriteFile(output, "kept\n");
        TempDir out;
        std::string tmp = sandbox::Path("/tmp");
        std::string script =
            "set -e\n"
            "mount -t tmpfs -o size=16k tmpfs '" +
            tmp +
            "'\n"
            "dd if=/dev/zero of='" +
            tmp +
            "/filler' bs=4096 2>/dev/null || true\n"
            "set +e\n'" +
            sandbox::Program(c.program) + "' > '" + out / "out" + "'; echo $? > '" +
            out / "status" + "'\nrm '" + tmp + "/filler'\nls -A '" + tmp + "' > '" + out / "left" +
            "'\n";
        sandbox::WriteFile(out / "script", script);
        std::string command = "PATH='" + sandbox::FakeBin() + ":/usr/sbin:/usr/bin:/sbin:/bin' " +
                              "unshare -m sh '" + out / "script" + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(sandbox::ReadFile(out / "status"), "28\n");
        EXPECT_EQ(sandbox::ReadFile(out / "out"),
                  "Runtime error 28 at write " + sandbox::Path(c.capture) + "\n");
        EXPECT_EQ(sandbox::ReadFile(output), "kept\n");
        EXPECT_EQ(sandbox::ReadFile(out / "left"), "") << "a fresh file was left behind";
    }
}

// A setting of the tool's start that cannot be made (its descriptors closed,
// its input, its signals, its session) ends the run by the convention,
// naming the capture, before the tool starts: a tool started without it
// would hold the run's descriptors or signal mask. Each call is made to
// fail in turn by a preloaded stand-in, with an error of its own.
TEST(SamplerFaults, AToolStartThatCannotBeArrangedEndsTheRunBeforeTheTool) {
    struct Program {
        std::string name;
        std::string tool;
        std::string capture;  // the first capture of the run
        std::string output;   // what must stay as it was
    };
    const Program programs[] = {
        {"netsampler", "/fakebin/ifconfig", "/tmp/mxntmp", kProject + "/netst.log"},
        {"tempsampler", "/usr/local/bin/sensors", "/tmp/tempst.tmp", kProject + "/tempst.log"},
        {"statuspage", "/fakebin/ps", "/tmp/mxptmp", faults_setup::kPage},
    };
    struct Call {
        std::string name;
        int error;  // 0: nothing fails, and the run goes as always
    };
    const Call calls[] = {
        {"none", 0},
        {"posix_spawn_file_actions_init", 12},
        {"posix_spawn_file_actions_addopen", 24},
        {"posix_spawn_file_actions_adddup2", 9},
        {"posix_spawn_file_actions_addclosefrom_np", 22},
        {"posix_spawnattr_init", 12},
        {"posix_spawnattr_setflags", 95},
        {"posix_spawnattr_setsigdefault", 38},
        {"posix_spawnattr_setsigmask", 14},
    };
    for (const Program& p : programs) {
        for (const Call& c : calls) {
            SCOPED_TRACE(p.name + " with " + c.name + " failing");
            faults_setup::Lay();
            std::string started = sandbox::Path("/tool.started");
            std::string report = sandbox::ReadFile(sandbox::Path(p.tool));
            sandbox::WriteScript(sandbox::Path(p.tool), "touch '" + started + "'\n" + report);
            std::string output = sandbox::Path(p.output);
            sandbox::WriteFile(output, "kept\n");
            TempDir out;
            std::string command =
                "MOXBREL_FAIL_CALL=" + c.name + " MOXBREL_FAIL_ERROR=" + std::to_string(c.error) +
                " LD_PRELOAD='" MOXBREL_SPAWNFAIL "' PATH='" + sandbox::FakeBin() +
                ":/usr/bin:/bin' TZ=UTC '" + sandbox::Program(p.name) + "' < /dev/null > '" +
                out / "out" + "' 2>&1; echo $? > '" + out / "status" + "'";
            ASSERT_EQ(std::system(command.c_str()), 0);
            EXPECT_EQ(sandbox::ReadFile(out / "status"), std::to_string(c.error) + "\n");
            EXPECT_EQ(faults_setup::FreshFiles(sandbox::Path("/tmp")), std::vector<std::string>{});
            if (c.error == 0) {
                EXPECT_EQ(sandbox::ReadFile(out / "out"), "");
                EXPECT_TRUE(fs::exists(started)) << "the tool never ran";
                EXPECT_NE(sandbox::ReadFile(output), "kept\n");
                continue;
            }
            EXPECT_EQ(sandbox::ReadFile(out / "out"), "Runtime error " + std::to_string(c.error) +
                                                          " at spawn " + sandbox::Path(p.capture) +
                                                          "\n");
            EXPECT_FALSE(fs::exists(started)) << "the tool ran all the same";
            EXPECT_EQ(sandbox::ReadFile(output), "kept\n");
        }
    }
}

// A tool that cannot be started at all (no process left for the user, say)
// leaves an empty capture, as a tool that fails does: the sampler logs -1
// for what it could not read and the run ends as usual.
TEST(SamplerFaults, AToolThatCannotBeStartedLeavesAnEmptyCapture) {
    for (const SamplerKind& s : kSamplers) {
        SCOPED_TRACE(s.program);
        sandbox::Reset();
        std::string started = sandbox::Path("/tool.started");
        Tool(s, "touch '" + started + "'; " + s.good_report);
        TempDir out;
        std::string command =
            "MOXBREL_FAIL_CALL=posix_spawn MOXBREL_FAIL_ERROR=11 LD_PRELOAD='" MOXBREL_SPAWNFAIL
            "' PATH='" +
            sandbox::FakeBin() + ":/usr/bin:/bin' TZ=UTC '" + sandbox::Program(s.program) +
            "' < /dev/null > '" + out / "out" + "' 2>&1; echo $? > '" + out / "status" + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(sandbox::ReadFile(out / "status"), "0\n");
        EXPECT_EQ(sandbox::ReadFile(out / "out"), "");
        EXPECT_FALSE(fs::exists(started)) << "the tool ran all the same";
        std::string fields = s.program == "netsampler" ? " -1 -1" : " -1 -1 -1";
        std::string log = sandbox::ReadFile(sandbox::Path(kProject + s.log));
        EXPECT_TRUE(std::regex_match(log, std::regex("[0-9]{10}" + fields + "\n"))) << log;
        EXPECT_EQ(faults_setup::FreshFiles(sandbox::Path("/tmp")), std::vector<std::string>{});
    }
}

}  // namespace
