// The sandboxed tempsampler, run whole with a fake sensor tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/layout.h"
#include "tests/support/sandbox.h"

namespace {

// Unprefixed path; the tests pass it through sandbox::Path before they touch the file.
const std::string kLog = std::string(common::layout::kTemperatureLog);
// Freezing the clock fixes the first field of the expected log line. The older entries written by
// the tests, 1797940740 and 1797940760, lie 60 and 40 seconds before it.
const std::string kNoon = "2026-12-22 12:00:00";  // 1797940800

class TempsamplerRun : public ::testing::Test {
  protected:
    void SetUp() override {
        sandbox::Reset();
        // The log puts CPU first, then M/B, then temp3, unlike the order printed here. The temp3
        // line logs 12, not 7: a lone digit makes no pair, so the first pair comes from +120.
        sandbox::WriteScript(sandbox::Path("/usr/local/bin/sensors"),
                             "echo 'M/B Temp:    +32 C  (low  =   +15 C)'\n"
                             "echo 'CPU Temp:    +45.5 C  (low  =   +15 C)'\n"
                             "echo 'temp3:        +7 C  (high =  +120 C)'");
    }

    sandbox::RunResult Run(std::vector<std::string> args = {}) {
        return sandbox::Run(sandbox::Program("tempsampler"),
                            {.args = std::move(args), .frozen_clock = kNoon});
    }
};

TEST_F(TempsamplerRun, CreatesTheLogWithOneLine) {
    auto r = Run();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(sandbox::ReadFile(sandbox::Path(kLog)), "1797940800 45 32 12\n");
    EXPECT_NE(sandbox::ReadFile(sandbox::Path("/tmp/tempst.tmp")).find("CPU Temp"),
              std::string::npos);
}

TEST_F(TempsamplerRun, AppendsAfterTheExistingLinesIgnoringParameters) {
    sandbox::WriteFile(sandbox::Path(kLog), "1797940740 44 31 11\n");
    auto r = Run({"2"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(sandbox::ReadFile(sandbox::Path(kLog)), "1797940740 44 31 11\n1797940800 45 32 12\n");
}

TEST_F(TempsamplerRun, ATornLastLineKeepsTheNewSampleOnItsOwnLine) {
    // The torn entry has no newline. The expected text closes it with a space and a newline, so
    // its 4 stays a separate field and the new sample starts a fresh line.
    sandbox::WriteFile(sandbox::Path(kLog), "1797940740 44 31 11\n1797940760 4");
    EXPECT_EQ(Run().status, 0);
    EXPECT_EQ(sandbox::ReadFile(sandbox::Path(kLog)),
              "1797940740 44 31 11\n1797940760 4 \n1797940800 45 32 12\n");
}

TEST_F(TempsamplerRun, AMissingToolStillLogsThreeFailedReadings) {
    // SetUp has just installed the tool, so it is removed here. The run still exits 0 and logs a
    // line, with -1 for each reading.
    std::filesystem::remove(sandbox::Path("/usr/local/bin/sensors"));
    auto r = Run();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(sandbox::ReadFile(sandbox::Path(kLog)), "1797940800 -1 -1 -1\n");
}

TEST_F(TempsamplerRun, ALogThatCannotBeOpenedEndsWithTheRuntimeError) {
    // A directory at the log's path makes the open fail whatever the user's permissions. The error
    // number appears both as the exit status and in the printed message.
    std::filesystem::create_directory(sandbox::Path(kLog));
    auto r = Run();
    EXPECT_EQ(r.status, 21);  // EISDIR
    EXPECT_EQ(r.out, "Runtime error 21 at open " + sandbox::Path(kLog) + "\n");
}

}  // namespace
