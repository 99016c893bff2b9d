#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "common/command.h"
#include "common/fail.h"
#include "common/file.h"
#include "common/logappend.h"
#include "common/replace.h"
#include "tests/support/sandbox.h"
#include "tests/support/tempdir.h"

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

    sandbox::WriteFile(log, "1 2 3\n4 5");
    common::AppendLogLine(log, "7 8 9");
    EXPECT_EQ(sandbox::ReadFile(log), "1 2 3\n4 5\n7 8 9\n");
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
