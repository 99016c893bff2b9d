// The panel on a machine it shares: a run started as root works with the
// rights of the panel's user only, and another local user who takes the
// fixed names in /tmp stops nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/layout.h"
#include "tests/faults/setup.h"
#include "tests/support/reachable.h"
#include "tests/support/sandbox.h"
#include "tests/support/skip.h"

namespace {
namespace fs = std::filesystem;
using faults_setup::kPage;

constexpr uid_t kUser = 4242;  // the panel's user, owner of /home/tovik
constexpr gid_t kGroup = 4243;
constexpr uid_t kOther = 4244;  // another local user

const std::string kProject = std::string(common::layout::kProjectDir);
const std::string kTemplate = kProject + "/data/index.htm";

bool HaveSetpriv() {
    return ::access("/usr/bin/setpriv", X_OK) == 0;
}

void Own(const std::string& path, uid_t uid, gid_t gid) {
    ASSERT_EQ(::lchown(path.c_str(), uid, gid), 0) << path;
}

// The spare uids must reach the sandbox (tests/support/reachable.h).
[[maybe_unused]] ::testing::Environment* const kSandboxReachable =
    ::testing::AddGlobalTestEnvironment(new SandboxReachable);

// The sandbox as a real machine has it: the home folder and the web folder
// the user's, /tmp open to all and sticky.
void LayUsersPanel() {
    faults_setup::Lay();
    // One marker a line: what each of the three captures gave.
    sandbox::WriteFile(sandbox::Path(kTemplate), "###(SETIRUNNING)\n###(NETTRAN)\n###(CPURPM)\n");
    for (std::string_view dir : {common::layout::kHome, common::layout::kWebDir}) {
        std::string top = sandbox::Path(dir);
        Own(top, kUser, kGroup);
        for (const auto& e : fs::recursive_directory_iterator(top))
            Own(e.path(), kUser, kGroup);
    }
    ASSERT_EQ(::chmod(sandbox::Path("/tmp").c_str(), 01777), 0);
}

struct Bits {
    bool exists;
    mode_t type;
    uid_t uid;
    gid_t gid;
};

Bits BitsOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {false, 0, 0, 0};
    return {true, st.st_mode & S_IFMT, st.st_uid, st.st_gid};
}

// A program started as root, or as the user.
sandbox::RunResult AsRoot(const std::string& program) {
    return sandbox::Run(sandbox::Program(program));
}
sandbox::RunResult AsUser(const std::string& program) {
    return sandbox::Run(
        "/usr/bin/setpriv",
        {.args = {"--reuid=" + std::to_string(kUser), "--regid=" + std::to_string(kGroup),
                  "--clear-groups", "--", sandbox::Program(program)},
         .frozen_clock = {}});
}

// The line a root run that has become the user adds to a failure of
// permission: root asked, the user was refused.
std::string RanAs() {
    return "This run as root ran as " + std::string(common::layout::kUser) + ", the owner of " +
           sandbox::Path(std::string(common::layout::kHome)) + ".\n";
}

// The user's links at the panel's names, to files only root may read or
// write: a root run reads and writes nothing through them.
TEST(RootRun, FollowsTheUsersLinksWithTheUsersRightsOnly) {
    MOXBREL_NEED(::geteuid() == 0, "needs root to start the programs as root");
    struct Case {
        std::string program;
        std::string link;  // a name of the panel's, a link of the user's
        std::string target_content;
        mode_t target_mode;
    };
    const Case cases[] = {
        {"statuspage", kTemplate, "root:secret:\n", 0600},
        {"netsampler", kProject + "/netst.log", "# root's own\n", 0644},
        {"tempsampler", kProject + "/tempst.log", "# root's own\n", 0644},
        {"netchart", kProject + "/netst.log", "1797940800 1000 2000\n", 0600},
        {"tempchart", kProject + "/tempst.log", "1797940800 45 32 40\n", 0600},
        {"mxexport", kProject + "/netst.log", "1797940800 1000 2000\n", 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " with " + c.link + " a link");
        LayUsersPanel();
        std::string target = sandbox::Path("/root/file");
        sandbox::WriteFile(target, c.target_content);
        ASSERT_EQ(::chmod(target.c_str(), c.target_mode), 0);
        std::string link = sandbox::Path(c.link);
        fs::remove(link);
        ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
        Own(link, kUser, kGroup);

        sandbox::RunResult r = AsRoot(c.program);
        EXPECT_EQ(r.status, 13);
        // A picture drawn from root's file would be too long to show whole.
        EXPECT_TRUE(r.out == "Runtime error 13 at open " + link + "\n" + RanAs())
            << r.out.substr(0, 80);
        EXPECT_EQ(sandbox::ReadFile(target), c.target_content);
        EXPECT_FALSE(sandbox::Exists(sandbox::Path(kPage))) << "a page was published";
    }
}

TEST(RootRun, WhatARootRunCreatesBelongsToTheUser) {
    MOXBREL_NEED(::geteuid() == 0, "needs root to start the programs as root");
    LayUsersPanel();
    for (const char* program : {"netsampler", "tempsampler", "statuspage"}) {
        sandbox::RunResult r = AsRoot(program);
        EXPECT_EQ(r.status, 0) << program << ": " << r.out;
        EXPECT_EQ(r.out, "");
    }
    for (const std::string& made :
         {kProject + "/netst.log", kProject + "/tempst.log", kPage, std::string("/tmp/mxntmp"),
          std::string("/tmp/tempst.tmp"), std::string("/tmp/mxptmp"),
          std::string("/tmp/mxmain_sen"), std::string("/tmp/collect.txt")}) {
        SCOPED_TRACE(made);
        Bits bits = BitsOf(sandbox::Path(made));
        EXPECT_TRUE(bits.exists);
        EXPECT_EQ(bits.uid, kUser);
        EXPECT_EQ(bits.gid, kGroup);
    }
    // And the next runs of the user's own go on.
    for (const char* program : {"netsampler", "tempsampler", "statuspage"}) {
        if (!HaveSetpriv()) break;
        sandbox::RunResult r = AsUser(program);
        EXPECT_EQ(r.status, 0) << program << ": " << r.out;
    }
    std::string log = sandbox::ReadFile(sandbox::Path(kProject + "/netst.log"));
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), HaveSetpriv() ? 2 : 1);
}

// The node exporter's folder, or any other that only root may write: a root
// run with -o there reads everything as the user, and root writes the file,
// root's, with exactly the bytes the user's own run prints.
TEST(RootRun, WritesAFolderOnlyRootMayWriteWithWhatTheUsersRunPrints) {
    MOXBREL_NEED(::geteuid() == 0, "needs root to start the programs as root");
    const std::vector<std::string> runs[] = {
        {"mxexport"}, {"mxexport", "--openmetrics"}, {"netchart", "2", "--png"}, {"tempchart"}};
    for (const std::vector<std::string>& run : runs) {
        SCOPED_TRACE(run[0] + (run.size() > 1 ? " " + run[1] : ""));
        LayUsersPanel();
        for (const auto& [log, line] : {std::pair{kProject + "/netst.log", "1797940800 1000 2000\n"},
                                       std::pair{kProject + "/tempst.log", "1797940800 45 32 40\n"}}) {
            sandbox::WriteFile(sandbox::Path(log), line);
            Own(sandbox::Path(log), kUser, kGroup);
        }
        std::string folder = sandbox::Path("/var/lib/prometheus/node-exporter");
        fs::create_directories(folder);
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        std::string file = folder + "/moxbrel.prom";
        sandbox::WriteFile(file, "last good\n");
        ASSERT_EQ(::chmod(file.c_str(), 0644), 0);

        std::vector<std::string> args(run.begin() + 1, run.end());
        // Without -o a root run prints, as the user, what the user side makes.
        sandbox::RunResult printed = sandbox::Run(
            sandbox::Program(run[0]), {.args = args, .frozen_clock = "2026-12-22 12:00:00"});
        ASSERT_EQ(printed.status, 0) << printed.out.substr(0, 80);
        args.insert(args.end(), {"-o", file});
        sandbox::RunResult r = sandbox::Run(sandbox::Program(run[0]),
                                            {.args = args, .frozen_clock = "2026-12-22 12:00:00"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.substr(0, 80), "");
        EXPECT_TRUE(sandbox::ReadFile(file) == printed.out) << "another output";
        Bits bits = BitsOf(file);
        EXPECT_EQ(bits.type, static_cast<mode_t>(S_IFREG));
        EXPECT_EQ(bits.uid, 0u);
        EXPECT_EQ(bits.gid, 0u);
        EXPECT_EQ(faults_setup::FreshFiles(folder), std::vector<std::string>{});
        // The user side read as the user: a log of root's stops it, and the
        // file stays as it was.
        ASSERT_EQ(::chmod(sandbox::Path(kProject + "/netst.log").c_str(), 0600), 0);
        Own(sandbox::Path(kProject + "/netst.log"), 0, 0);
        r = sandbox::Run(sandbox::Program(run[0]),
                         {.args = args, .frozen_clock = "2026-12-22 12:00:00"});
        if (run[0] != "tempchart") {
            EXPECT_EQ(r.status, 13);
            EXPECT_EQ(r.out, "Runtime error 13 at open " + sandbox::Path(kProject + "/netst.log") +
                                 "\n" + RanAs());
            EXPECT_TRUE(sandbox::ReadFile(file) == printed.out) << "replaced";
        }
    }
}

// Both logs of the user's, the traffic log `lines` long.
void LayLogs(int lines) {
    std::string traffic;
    for (int i = 0; i < lines; ++i)
        traffic += std::to_string(1797940800 - 60 * (lines - 1 - i)) + " " +
                   std::to_string(1000 + i) + " " + std::to_string(2000 + i) + "\n";
    sandbox::WriteFile(sandbox::Path(kProject + "/netst.log"), traffic);
    sandbox::WriteFile(sandbox::Path(kProject + "/tempst.log"), "1797940800 45 32 40\n");
    for (const std::string& log : {kProject + "/netst.log", kProject + "/tempst.log"})
        Own(sandbox::Path(log), kUser, kGroup);
}

// Runs the program as root in the folder `dir`, as a root shell there would.
sandbox::RunResult RootRunIn(const std::string& dir, const std::string& program,
                             const std::vector<std::string>& args) {
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    sandbox::RunResult r = sandbox::Run(sandbox::Program(program),
                                        {.args = args, .frozen_clock = "2026-12-22 12:00:00"});
    fs::current_path(before);
    return r;
}

// -o given by hand in a root shell: in a folder only root can change
// (/root) root wrote FILE since root asked for it, with exactly what the
// user's run prints and whatever its size; where the user may write, the
// user writes it; where neither may, the run fails and says whose rights it
// had.
TEST(RootRun, WritesAnOutputGivenByHandAsRootWhereOnlyRootMay) {
    MOXBREL_NEED(::geteuid() == 0, "needs root to start the programs as root");
    struct Case {
        std::string what;
        std::vector<std::string> run;
        std::string start;  // the folder the run starts in
        std::string file;   // as given
        int lines;          // of the traffic log
        uid_t owner;        // of the file written
    };
    const std::string root_home = sandbox::Path("/root");
    const std::string admin = sandbox::Path("/srv/admin");  // root's, which group 0 may write
    const std::string web = sandbox::Path(std::string(common::layout::kWebDir));
    const std::string tmp = sandbox::Path("/tmp");
    const Case cases[] = {
        {"a picture into /root", {"tempchart", "--png"}, tmp, root_home + "/t.png", 1, 0},
        {"a picture into /root, relative", {"netchart", "2"}, root_home, "net2.bmp", 1, 0},
        // Past what the node exporter's file may hold.
        {"the history, relative", {"mxexport", "--openmetrics"}, root_home, "history.om", 30000, 0},
        {"the newest readings", {"mxexport"}, tmp, root_home + "/moxbrel.prom", 1, 0},
        {"a picture into /root through a link of root's",
         {"tempchart"},
         tmp,
         sandbox::Path("/srv/home-of-root") + "/temp.bmp",
         1,
         0},
        {"the history into a folder of root's that group 0 may write",
         {"mxexport", "--openmetrics"},
         admin,
         "history.om",
         1,
         0},
        {"a picture into the user's web folder", {"netchart"}, tmp, web + "net1.bmp", 1, kUser},
        {"a picture into the sticky /tmp", {"tempchart"}, tmp, "temp.bmp", 1, kUser},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LayUsersPanel();
        LayLogs(c.lines);
        fs::create_directories(root_home);
        ASSERT_EQ(::chmod(root_home.c_str(), 0700), 0);
        fs::create_directories(admin);
        ASSERT_EQ(::chmod(admin.c_str(), 0770), 0);
        ASSERT_EQ(::symlink(root_home.c_str(), sandbox::Path("/srv/home-of-root").c_str()), 0);
        std::vector<std::string> args(c.run.begin() + 1, c.run.end());
        sandbox::RunResult printed = RootRunIn(tmp, c.run[0], args);
        ASSERT_EQ(printed.status, 0) << printed.out.substr(0, 80);
        args.insert(args.end(), {"-o", c.file});
        sandbox::RunResult r = RootRunIn(c.start, c.run[0], args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.substr(0, 200), "");
        const fs::path file = fs::weakly_canonical(fs::path(c.start) / c.file);
        EXPECT_TRUE(fs::exists(file) && sandbox::ReadFile(file) == printed.out) << "another output";
        if (c.lines > 1) {
            EXPECT_GT(printed.out.size(), std::size_t{1} << 20);
        }
        Bits bits = BitsOf(file);
        EXPECT_EQ(bits.type, static_cast<mode_t>(S_IFREG));
        EXPECT_EQ(bits.uid, c.owner);
        EXPECT_EQ(faults_setup::FreshFiles(file.parent_path()), std::vector<std::string>{});
    }
}

TEST(RootRun, APermissionTheUserLacksNamesWhoseRightsTheRunHad) {
    MOXBREL_NEED(::geteuid() == 0 && HaveSetpriv(),
                 "needs root and setpriv to start the programs as root and as the user");
    LayUsersPanel();
    LayLogs(1);
    // A folder of another user's, which neither the user nor root asked for.
    const std::string others = sandbox::Path("/srv/others");
    fs::create_directories(others);
    ASSERT_EQ(::chmod(others.c_str(), 0700), 0);
    Own(others, kOther, kOther);
    sandbox::RunResult r = sandbox::Run(sandbox::Program("tempchart"),
                                        {.args = {"-o", others + "/t.bmp"}, .frozen_clock = {}});
    EXPECT_EQ(r.status, 13);
    // The fresh file's name, with its unique suffix of six.
    const std::string failed = "Runtime error 13 at create " + others + "/.t.bmp.";
    EXPECT_TRUE(r.out.starts_with(failed) && r.out.size() == failed.size() + 7 + RanAs().size() &&
                r.out.ends_with("\n" + RanAs()))
        << r.out;
    EXPECT_TRUE(fs::is_empty(others));
    // Any program, not -o alone: the project folder root's, so the user may
    // not start a log there.
    const std::string project = sandbox::Path(kProject);
    const std::string log = project + "/netst.log";
    fs::remove(log);
    Own(project, 0, 0);
    r = AsRoot("netsampler");
    EXPECT_EQ(r.status, 13);
    EXPECT_EQ(r.out, "Runtime error 13 at open " + log + "\n" + RanAs());
    // The user's own run says only what failed.
    r = AsUser("netsampler");
    EXPECT_EQ(r.status, 13);
    EXPECT_EQ(r.out, "Runtime error 13 at open " + log + "\n");
    EXPECT_FALSE(sandbox::Exists(log));
}

// The node exporter's folder holds only what its collector may read on
// every scrape: past 1 MiB the old file stays, also where a link of root's
// leads there.
TEST(RootRun, TheCollectorsFolderTakesAtMostOneMebibyte) {
    MOXBREL_NEED(::geteuid() == 0, "needs root to start the programs as root");
    LayUsersPanel();
    LayLogs(30000);
    const std::string collector = sandbox::Path("/var/lib/prometheus/node-exporter");
    fs::create_directories(collector);
    ASSERT_EQ(::chmod(collector.c_str(), 0755), 0);
    Own(sandbox::Path("/var/lib/prometheus"), 110, 110);  // the prometheus account's
    const std::string link = sandbox::Path("/var/lib/exporter");
    ASSERT_EQ(::symlink(collector.c_str(), link.c_str()), 0);
    const std::string file = collector + "/moxbrel.prom";
    for (const std::string& given : {file, link + "/moxbrel.prom"}) {
        SCOPED_TRACE(given);
        sandbox::WriteFile(file, "last good\n");
        sandbox::RunResult r =
            sandbox::Run(sandbox::Program("mxexport"),
                         {.args = {"--openmetrics", "-o", given}, .frozen_clock = {}});
        EXPECT_EQ(r.status, 27);
        EXPECT_EQ(r.out.substr(0, 200), "Runtime error 27 at write " + given + "\n");
        EXPECT_TRUE(sandbox::ReadFile(file) == "last good\n") << "replaced";
        EXPECT_EQ(faults_setup::FreshFiles(collector), std::vector<std::string>{});
    }
    // The newest readings pass, and are root's.
    sandbox::RunResult r =
        sandbox::Run(sandbox::Program("mxexport"), {.args = {"-o", file}, .frozen_clock = {}});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(sandbox::ReadFile(file), "last good\n");
    EXPECT_EQ(BitsOf(file).uid, 0u);
}

// Root in a user namespace that may not set its groups: the change fails,
// and the run ends by the convention before it touches anything.
TEST(RootRun, AnIdentityThatCannotBeTakenEndsTheRunWithNothingTouched) {
    MOXBREL_NEED(::geteuid() == 0 && std::system("unshare -U -r true 2>/dev/null") == 0,
                 "needs root and unshare -U -r");
    for (const char* program :
         {"netsampler", "tempsampler", "statuspage", "netchart", "tempchart", "mxexport"}) {
        SCOPED_TRACE(program);
        LayUsersPanel();
        sandbox::RunResult r =
            sandbox::Run("/usr/bin/unshare",
                         {.args = {"-U", "-r", sandbox::Program(program)}, .frozen_clock = {}});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "Runtime error 1 at setgroups " +
                             sandbox::Path(std::string(common::layout::kHome)) + "\n");
        EXPECT_FALSE(sandbox::Exists(sandbox::Path(kProject + "/netst.log")));
        EXPECT_FALSE(sandbox::Exists(sandbox::Path(kProject + "/tempst.log")));
        EXPECT_FALSE(sandbox::Exists(sandbox::Path(kPage)));
        EXPECT_EQ(faults_setup::FreshFiles(sandbox::Path("/tmp")), std::vector<std::string>{});
        EXPECT_TRUE(fs::is_empty(sandbox::Path("/tmp")));
    }
}

// Another user takes every fixed name in /tmp before the user's first run,
// with a file, a link or a folder: the samples and the page go on.
TEST(SharedTmp, NamesTakenByAnotherUserStopNothing) {
    MOXBREL_NEED(::geteuid() == 0 && HaveSetpriv(),
                 "needs root and setpriv to run as the user beside another user's files");
    const std::string names[] = {"/tmp/mxntmp", "/tmp/mxptmp", "/tmp/mxmain_sen", "/tmp/tempst.tmp",
                                 "/tmp/collect.txt"};
    for (const char* kind : {"file", "link", "folder"}) {
        SCOPED_TRACE(std::string("each name taken by a ") + kind);
        LayUsersPanel();
        std::string bait = sandbox::Path("/tmp/others");
        sandbox::WriteFile(bait, "the other user's\n");
        ASSERT_EQ(::chmod(bait.c_str(), 0666), 0);
        Own(bait, kOther, kOther);
        for (const std::string& name : names) {
            std::string path = sandbox::Path(name);
            if (std::string(kind) == "file") {
                sandbox::WriteFile(path, "RX bytes:666 TX bytes:666\nCPU Temp: +99\n");
                ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
            } else if (std::string(kind) == "link") {
                ASSERT_EQ(::symlink(bait.c_str(), path.c_str()), 0);
            } else {
                ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
            }
            Own(path, kOther, kOther);
        }

        for (const char* program : {"netsampler", "tempsampler", "statuspage"}) {
            sandbox::RunResult r = AsUser(program);
            EXPECT_EQ(r.status, 0) << program;
            EXPECT_EQ(r.out, "") << program;
        }
        EXPECT_TRUE(std::regex_match(sandbox::ReadFile(sandbox::Path(kProject + "/netst.log")),
                                     std::regex("[0-9]{10} 123 45\n")));
        EXPECT_TRUE(std::regex_match(sandbox::ReadFile(sandbox::Path(kProject + "/tempst.log")),
                                     std::regex("[0-9]{10} 27 -1 -1\n")));
        EXPECT_EQ(sandbox::ReadFile(sandbox::Path(kPage)),
                  "RUNNING\n  RX bytes:123 (1 KiB)  TX bytes:45 (1 KiB)\n2700\n");
        for (const std::string& name : names) {
            Bits bits = BitsOf(sandbox::Path(name));
            EXPECT_EQ(bits.uid, kOther) << name;
        }
        EXPECT_EQ(sandbox::ReadFile(bait), "the other user's\n");
        EXPECT_EQ(faults_setup::FreshFiles(sandbox::Path("/tmp")), std::vector<std::string>{});
    }
}

// statuspage beside looping netsampler runs and a writer that replaces the
// traffic capture as fast as it can: every page's receive and transmit
// counts come from one report.
TEST(SharedTmp, EveryPagesTrafficComesFromOneCapture) {
    faults_setup::Lay();
    sandbox::WriteFile(sandbox::Path(kTemplate), "[###(NETTRAN)]\n");
    // Each report carries its own number on both lines.
    sandbox::FakeTool("ifconfig",
                      "echo 'ppp0: flags=4305<UP>'; "
                      "echo \"        RX packets $$  bytes $$ (1 KiB)\"; "
                      "echo \"        TX packets $$  bytes $$ (1 KiB)\"");
    std::string capture = sandbox::Path("/tmp/mxntmp");
    std::atomic<bool> stop = false;
    std::thread replacer([&] {
        for (int i = 0; !stop; ++i) {
            std::string fresh = capture + ".new";
            int n = i % 2 ? 111 : 222;
            std::FILE* f = std::fopen(fresh.c_str(), "w");
            if (!f) continue;
            std::fprintf(f,
                         "ppp0: flags=4305<UP>\n        RX packets %d  bytes %d (1 KiB)\n"
                         "        TX packets %d  bytes %d (1 KiB)\n",
                         n, n, n, n);
            std::fclose(f);
            std::rename(fresh.c_str(), capture.c_str());
        }
    });
    std::vector<std::thread> samplers;
    for (int i = 0; i < 2; ++i) {
        samplers.emplace_back([&] {
            while (!stop)
                sandbox::Run(sandbox::Program("netsampler"));
        });
    }
    const std::regex traffic(
        "\\[RX packets ([0-9]+)  bytes ([0-9]+) \\(1 KiB\\)  TX packets ([0-9]+)  bytes ([0-9]+) "
        "\\(1 KiB\\)\\]");
    int mixed = 0;
    for (int run = 0; run < 150; ++run) {
        sandbox::RunResult r = sandbox::Run(sandbox::Program("statuspage"));
        EXPECT_EQ(r.status, 0) << r.out;
        std::string page = sandbox::ReadFile(sandbox::Path(kPage));
        std::smatch m;
        if (!std::regex_search(page, m, traffic)) {
            ADD_FAILURE() << "no traffic line: " << page.substr(0, 300);
            break;
        }
        if (m[1] != m[2] || m[1] != m[3] || m[1] != m[4]) {
            ++mixed;
            ADD_FAILURE() << "a page of two captures: " << m[0];
        }
        if (mixed > 3) break;
    }
    stop = true;
    replacer.join();
    for (std::thread& t : samplers)
        t.join();
}

}  // namespace
