// Whatever the umask, and whatever mode the files they replace or append to
// had, no file the programs leave is writable by others: one that is would
// let any local user change the page or a picture, or falsify a log.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/layout.h"
#include "tests/faults/setup.h"
#include "tests/support/launch.h"
#include "tests/support/sandbox.h"
#include "tests/support/umask.h"

namespace {

const std::string kNetLog = std::string(common::layout::kTrafficLog);
const std::string kTempLog = std::string(common::layout::kTemperatureLog);
const std::string kWeb = std::string(common::layout::kWebDir);

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// One cycle of every program that writes a file: the samplers, the page,
// both charts and the exporter into the web folder.
void RunCycle() {
    const std::vector<std::vector<std::string>> runs = {
        {"netsampler"},
        {"tempsampler"},
        {"statuspage"},
        {"netchart", "--png", "-o", sandbox::Path(kWeb + "net1.png")},
        {"tempchart", "-o", sandbox::Path(kWeb + "temp.png")},
        {"mxexport", "-o", sandbox::Path(kWeb + "moxbrel.prom")},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run[0]);
        sandbox::RunResult r = sandbox::Run(
            sandbox::Program(run[0]), {std::vector<std::string>(run.begin() + 1, run.end()), ""});
        EXPECT_EQ(r.status, 0) << r.out;
    }
}

// Each file the cycle writes.
const std::vector<std::string> kWritten = {
    kNetLog,
    kTempLog,
    kWeb + "index.htm",
    kWeb + "net1.png",
    kWeb + "temp.png",
    kWeb + "moxbrel.prom",
    "/tmp/collect.txt",
    "/tmp/mxptmp",
    "/tmp/mxntmp",
    "/tmp/mxmain_sen",
    "/tmp/tempst.tmp",
};

TEST(FileModes, NoNewFileIsWritableByOthersAndGroupBitsFollowTheUmask) {
    struct Case {
        mode_t umask;
        mode_t expected;
    };
    for (Case c : {Case{0, 0664}, Case{002, 0664}, Case{020, 0644}, Case{022, 0644}}) {
        SCOPED_TRACE("umask " + std::to_string(c.umask));
        faults_setup::Lay();
        Umask mask(c.umask);
        RunCycle();
        for (const std::string& file : kWritten)
            EXPECT_EQ(ModeOf(sandbox::Path(file)), c.expected) << file;
    }
}

// A file left writable by others (by an earlier run under umask 000, or by
// hand) loses others' write at the next run and keeps the rest of its mode.
TEST(FileModes, AFileWritableByOthersIsNotCarriedOverSo) {
    struct Case {
        mode_t old_mode;
        mode_t expected;
    };
    for (Case c : {Case{0666, 0664}, Case{0646, 0644}, Case{0602, 0600}}) {
        SCOPED_TRACE("mode " + std::to_string(c.old_mode));
        faults_setup::Lay();
        Umask mask(0);
        RunCycle();
        const std::string log_before = sandbox::ReadFile(sandbox::Path(kNetLog));
        for (const std::string& file : kWritten)
            ASSERT_EQ(::chmod(sandbox::Path(file).c_str(), c.old_mode), 0) << file;
        RunCycle();
        for (const std::string& file : kWritten) {
            // The captures in /tmp are scratch files, which take no mode over.
            mode_t expected = file.starts_with("/tmp/") ? 0664 : c.expected;
            EXPECT_EQ(ModeOf(sandbox::Path(file)), expected) << file;
        }
        const std::string log_after = sandbox::ReadFile(sandbox::Path(kNetLog));
        EXPECT_GT(log_after.size(), log_before.size()) << "no sample was appended";
        EXPECT_EQ(log_after.substr(0, log_before.size()), log_before);
    }
}

}  // namespace
