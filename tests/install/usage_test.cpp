#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "common/layout.h"
#include "tests/support/sandbox.h"

namespace {
namespace fs = std::filesystem;

// Every entry of the sandbox with its kind, content and modification time:
// equal snapshots mean nothing was created, removed or written.
using Entry = std::tuple<unsigned, std::string, long long>;
std::map<std::string, Entry> Snapshot() {
    std::map<std::string, Entry> entries;
    // The iterator does not yield the root itself, but an entry created or removed directly in it
    // still changes the set of keys.
    for (const auto& e : fs::recursive_directory_iterator(sandbox::Root())) {
        struct stat st;
        // lstat records a symbolic link as itself, not as its target.
        if (::lstat(e.path().c_str(), &st) != 0) continue;
        std::string content = S_ISREG(st.st_mode) ? sandbox::ReadFile(e.path()) : "";
        // Nanoseconds reveal a rewrite with the same content within one second: 1700000000 s and 5
        // ns give 1700000000000000005.
        long long mtime = st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec;
        entries[e.path().string()] = {st.st_mode, content, mtime};
    }
    return entries;
}

sandbox::RunResult RunWith(const std::string& program, std::vector<std::string> args) {
    sandbox::RunOptions options;
    options.args = std::move(args);
    return sandbox::Run(program, options);
}

// A sandbox in which any real run would leave traces: logs, template, client
// files, an old page and captures, and tools that mark being started.
class HelpAndVersion : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        sandbox::Reset();
        namespace layout = common::layout;
        const std::string page{layout::kPage};
        sandbox::WriteFile(sandbox::Path(layout::kTrafficLog), "1700000000 100 200\n");
        sandbox::WriteFile(sandbox::Path(layout::kTemperatureLog), "1700000000 45 32 40\n");
        sandbox::WriteFile(sandbox::Path(std::string(layout::kTemplateDir) + page),
                           "<p>\n###(UPTIME)\n</p>\n");
        sandbox::WriteFile(sandbox::Path(std::string(layout::kWebDir) + page), "old page\n");
        sandbox::WriteFile(sandbox::Path(std::string(layout::kSetiDir) + "state.sah"),
                           "prog=0.5\n");
        sandbox::WriteFile(sandbox::Path(std::string(layout::kSetiDir) + "user_info.sah"),
                           "nresults=3\n");
        sandbox::WriteFile(sandbox::Path("/proc/uptime"), "100.00 50.00\n");
        sandbox::WriteFile(sandbox::Path(layout::kTrafficCapture), "old capture\n");
        for (const char* tool : {"ps", "ifconfig"})
            sandbox::FakeTool(tool, "touch '" + Mark() + "'; echo started");
        sandbox::WriteScript(sandbox::Path("/usr/local/bin/sensors"),
                             "touch '" + Mark() + "'; echo 'CPU Temp: +50.0 C'");
    }
    static std::string Mark() { return sandbox::Root() + "/a-tool-was-started"; }
    std::string Program() const { return sandbox::Program(GetParam()); }
};

TEST_P(HelpAndVersion, VersionPrintsOneLineAndTouchesNothing) {
    auto before = Snapshot();
    auto r = RunWith(Program(), {"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(GetParam()) + " (moxbrel) " MOXBREL_VERSION "\n");
    EXPECT_FALSE(sandbox::Exists(Mark()));
    EXPECT_EQ(Snapshot(), before);
}

TEST_P(HelpAndVersion, HelpPrintsUsageAndTouchesNothing) {
    // The second list shows that --help wins even when another argument follows. The first spells
    // out its type because bare braces give the loop none to deduce.
    for (auto args : {std::vector<std::string>{"--help"}, {"--help", "2"}}) {
        auto before = Snapshot();
        auto r = RunWith(Program(), args);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.out.starts_with("Usage: " + std::string(GetParam()))) << r.out;
        EXPECT_NE(r.out.find(std::string(GetParam()) + "(1)"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.back(), '\n');
        EXPECT_FALSE(sandbox::Exists(Mark()));
        EXPECT_EQ(Snapshot(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, HelpAndVersion,
                         ::testing::Values("netsampler", "tempsampler", "netchart", "tempchart",
                                           "statuspage", "mxexport", "nettotals", "mxalert"));

TEST(HelpAndVersionOfMxtime, AnswersBothAndIgnoresWhatFollows) {
    auto version = RunWith(MXTIME_PROGRAM, {"--version", "x"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "mxtime (moxbrel) " MOXBREL_VERSION "\n");
    auto help = RunWith(MXTIME_PROGRAM, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: mxtime\n")) << help.out;
}

// A full standard output is a failed write like any other: its error number
// is the exit status, not a silent 0.
TEST(HelpAndVersionOfMxtime, FullStandardOutputEndsWithItsErrorNumber) {
    for (const char* option : {"--help", "--version"}) {
        // /dev/full can be opened, but every write to it fails with ENOSPC. The redirection is why
        // this goes through a shell.
        std::string command = "'" MXTIME_PROGRAM "' " + std::string(option) + " > /dev/full";
        int status = std::system(command.c_str());
        // WEXITSTATUS means something only after a normal exit. ENOSPC, 28 on Linux, fits the
        // eight bits of an exit status.
        ASSERT_TRUE(WIFEXITED(status)) << option;
        EXPECT_EQ(WEXITSTATUS(status), ENOSPC) << option;
    }
}

// Only the exact words count; anything near them is an ordinary parameter.
TEST_F(HelpAndVersion, NearMissesAreOrdinaryParameters) {
    auto chart = RunWith(sandbox::Program("netchart"), {"--help=1"});
    EXPECT_EQ(chart.out, "Incorrect parameter(could be \"1\" or \"2\").\n");
    // In second place --version is not obeyed: the chart is still drawn, and a BMP begins with
    // "BM".
    auto version_later = RunWith(sandbox::Program("netchart"), {"1", "--version"});
    EXPECT_TRUE(version_later.out.starts_with("BM")) << version_later.out.substr(0, 80);
    auto sampler = RunWith(sandbox::Program("netsampler"), {"-h"});
    EXPECT_EQ(sampler.status, 0);
    EXPECT_EQ(sampler.out, "");
    // Also proves that the marker works, without which its absence in the other tests would show
    // nothing.
    EXPECT_TRUE(sandbox::Exists(Mark()));
    auto time = RunWith(MXTIME_PROGRAM, {"--Version"});
    EXPECT_EQ(time.out.find("moxbrel"), std::string::npos) << time.out;
}

}  // namespace
