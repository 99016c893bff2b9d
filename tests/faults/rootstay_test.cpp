// A run that stays root (the home folder root's, so no one to become) works
// only where nobody but root can change anything: a folder on the way to the
// panel's files that another user may change stops it before it touches
// anything, and a machine where root owns everything runs as it always has.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/layout.h"
#include "tests/faults/setup.h"
#include "tests/support/sandbox.h"
#include "tests/support/skip.h"

namespace {
namespace fs = std::filesystem;
using faults_setup::kPage;

constexpr uid_t kUser = 4242;  // the project's user, who owns no /home/tovik here
constexpr gid_t kGroup = 4243;

const std::string kProject = std::string(common::layout::kProjectDir);
const std::string kData = kProject + "/data";
// The folders without their last slash, as the run names them.
const std::string kSeti = fs::path(common::layout::kSetiDir).parent_path();
const std::string kWeb = fs::path(common::layout::kWebDir).parent_path();
const std::string kHome = std::string(common::layout::kHome);
// The folder of an -o FILE, outside the panel's own.
const std::string kPictures = "/srv/pictures";
const std::string kSecret = "/root/secret";  // root's, 0600

enum class Unsafe {
    kUsers,             // the user's folder
    kGroupWritable,     // root's, writable by the user's group
    kAnyWritable,       // root's, writable by anyone (and not sticky)
    kSticky,            // root's, writable by anyone and sticky, as /tmp
    kUsersLink,         // a link of the user's to a folder of root's
    kRootsLinkToUsers,  // a link of root's to a folder of the user's
};

void Own(const std::string& path, uid_t uid, gid_t gid) {
    ASSERT_EQ(::lchown(path.c_str(), uid, gid), 0) << path;
}

// Makes the sandbox's folder `fixed` unsafe the given way; the folder that
// the run must name as the one that stops it.
std::string MakeUnsafe(const std::string& fixed, Unsafe how) {
    std::string dir = sandbox::Path(fixed);
    fs::create_directories(dir);
    switch (how) {
        case Unsafe::kUsers:
            Own(dir, kUser, kGroup);
            return dir;
        case Unsafe::kGroupWritable:
            Own(dir, 0, kGroup);
            EXPECT_EQ(::chmod(dir.c_str(), 0775), 0);
            return dir;
        case Unsafe::kAnyWritable:
            EXPECT_EQ(::chmod(dir.c_str(), 0777), 0);
            return dir;
        case Unsafe::kSticky:
            EXPECT_EQ(::chmod(dir.c_str(), 01777), 0);
            return dir;
        case Unsafe::kUsersLink:
        case Unsafe::kRootsLinkToUsers: {
            std::string real = dir + ".real";
            fs::rename(dir, real);
            EXPECT_EQ(::symlink(real.c_str(), dir.c_str()), 0);
            if (how == Unsafe::kUsersLink) {
                Own(dir, kUser, kGroup);
                return dir;
            }
            Own(real, kUser, kGroup);
            return real;
        }
    }
    return dir;
}

// The user's links at the panel's names, to root's own files.
void PlantLinks() {
    std::string secret = sandbox::Path(kSecret);
    sandbox::WriteFile(secret, "root:secret:\n");
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    for (const std::string& name : {kProject + "/netst.log", kProject + "/tempst.log",
                                    kData + "/index.htm", kPictures + "/net1.png"}) {
        std::string link = sandbox::Path(name);
        fs::create_directories(fs::path(link).parent_path());
        fs::remove(link);
        ASSERT_EQ(::symlink(secret.c_str(), link.c_str()), 0) << link;
        Own(link, kUser, kGroup);
    }
}

std::string StoppedLine(const std::string& folder, const std::string& why) {
    return "Stopped: " + folder + " " + why +
           ", and a run as root acts only where nobody else can change anything: run "
           "machine-setup.sh, or give " +
           sandbox::Path(kHome) + " to the panel's user.\n";
}

TEST(RootStays, AFolderAnotherUserMayChangeStopsTheRunBeforeItTouchesAnything) {
    MOXBREL_NEED(::geteuid() == 0, "needs root to start the programs as root");
    struct Case {
        std::string program;
        std::vector<std::string> args;
        std::string folder;  // made unsafe
        Unsafe how;
        std::string why;
    };
    const std::string o = kPictures + "/net1.png";
    const std::string user = "belongs to uid 4242";
    const std::string link = "is a link of uid 4242";
    const Case cases[] = {
        {"netsampler", {}, kProject, Unsafe::kUsers, user},
        {"tempsampler", {}, kProject, Unsafe::kGroupWritable, "can be written by group 4243"},
        {"statuspage", {}, kData, Unsafe::kUsers, user},
        // Anyone could take a fixed name that is read or appended to there.
        {"netsampler", {}, kProject, Unsafe::kSticky, "can be written by anyone"},
        {"statuspage", {}, kData, Unsafe::kSticky, "can be written by anyone"},
        {"statuspage", {}, kProject, Unsafe::kUsers, user},
        {"statuspage", {}, kSeti, Unsafe::kAnyWritable, "can be written by anyone"},
        {"statuspage", {}, kWeb, Unsafe::kGroupWritable, "can be written by group 4243"},
        {"statuspage", {}, kHome, Unsafe::kGroupWritable, "can be written by group 4243"},
        {"netchart", {}, kProject, Unsafe::kUsersLink, link},
        {"tempchart", {}, "/home", Unsafe::kAnyWritable, "can be written by anyone"},
        {"mxexport", {}, kProject, Unsafe::kUsers, user},
        {"netchart", {"-o", o}, kPictures, Unsafe::kUsers, user},
        {"tempchart",
         {"--png", "-o", o},
         kPictures,
         Unsafe::kAnyWritable,
         "can be written by anyone"},
        {"mxexport", {"-o", o}, kPictures, Unsafe::kRootsLinkToUsers, user},
        {"netchart", {"--output=" + o}, "/srv", Unsafe::kUsersLink, link},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " with " + c.folder + " " + c.why);
        faults_setup::Lay();
        std::string net_log = sandbox::Path(kProject + "/netst.log");
        std::string temp_log = sandbox::Path(kProject + "/tempst.log");
        sandbox::WriteFile(net_log, "1797940800 1000 2000\n");
        sandbox::WriteFile(temp_log, "1797940800 45 32 40\n");
        fs::create_directories(sandbox::Path(kPictures));
        std::string stopped_at = MakeUnsafe(c.folder, c.how);
        PlantLinks();
        // -o names a file of the sandbox.
        std::vector<std::string> args = c.args;
        for (std::string& a : args) {
            if (a == o) a = sandbox::Path(o);
            if (a == "--output=" + o) a = "--output=" + sandbox::Path(o);
        }

        sandbox::RunResult r =
            sandbox::Run(sandbox::Program(c.program), {.args = args, .frozen_clock = {}});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out == StoppedLine(stopped_at, c.why)) << r.out.substr(0, 300);
        // Nothing appended to, published or replaced; no tool was started.
        EXPECT_EQ(sandbox::ReadFile(sandbox::Path(kSecret)), "root:secret:\n");
        EXPECT_FALSE(sandbox::Exists(sandbox::Path(kPage))) << "a page was published";
        EXPECT_TRUE(fs::is_symlink(sandbox::Path(o)));
        EXPECT_EQ(faults_setup::FreshFiles(fs::canonical(sandbox::Path(kPictures))),
                  std::vector<std::string>{});
        EXPECT_TRUE(fs::is_empty(sandbox::Path("/tmp")));
    }
}

// Root owns everything, as before the setup: what only root can change, a
// group of gid 0 included, and a sticky folder of root's for -o, keep the
// run going as it always has.
TEST(RootStays, FoldersOnlyRootCanChangeKeepTheRunGoing) {
    MOXBREL_NEED(::geteuid() == 0, "needs root to start the programs as root");
    struct Case {
        std::string program;
        std::vector<std::string> args;
        std::string what;
    };
    const std::string o = sandbox::Path(kPictures + "/picture");
    const Case cases[] = {
        {"netsampler", {}, "the project folder writable by group 0"},
        {"statuspage", {}, "the web folder writable by group 0"},
        {"tempsampler", {}, "the project folder through a link of root's"},
        {"netchart", {"-o", o}, "-o into a sticky folder of root's"},
        {"mxexport", {"-o", o}, "-o into a sticky folder of root's"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + ": " + c.what);
        faults_setup::Lay();
        sandbox::WriteFile(sandbox::Path(kProject + "/netst.log"), "1797940800 1000 2000\n");
        sandbox::WriteFile(sandbox::Path(kProject + "/tempst.log"), "1797940800 45 32 40\n");
        std::string project = sandbox::Path(kProject);
        std::string web = sandbox::Path(kWeb);
        ASSERT_EQ(::chmod(project.c_str(), 0775), 0);
        ASSERT_EQ(::chmod(web.c_str(), 0775), 0);
        if (c.program == "tempsampler") {
            fs::rename(project, project + ".real");
            ASSERT_EQ(::symlink((project + ".real").c_str(), project.c_str()), 0);
        }
        std::string pictures = sandbox::Path(kPictures);
        fs::create_directories(pictures);
        ASSERT_EQ(::chmod(pictures.c_str(), 01777), 0);

        sandbox::RunResult r =
            sandbox::Run(sandbox::Program(c.program), {.args = c.args, .frozen_clock = {}});
        EXPECT_EQ(r.status, 0) << r.out.substr(0, 300);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(fs::is_regular_file(o), !c.args.empty());
    }
}

}  // namespace
