// The rewritten page keeps what its owner gave it; the scratch files do not
// take anything from a file someone else left in /tmp.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/faults/setup.h"
#include "tests/support/launch.h"
#include "tests/support/sandbox.h"
#include "tests/support/skip.h"
#include "tests/support/umask.h"

namespace {
using faults_setup::kPage;

struct Bits {
    mode_t mode;
    uid_t uid;
    gid_t gid;
};

// Uses lstat, so a page that is still a symbolic link shows the link's own bits and not those of
// its target.
Bits BitsOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    // The mask drops the file type and keeps the permission, set-id and sticky bits.
    return {st.st_mode & 07777, st.st_uid, st.st_gid};
}

TEST(PageMode, TheNewPageTakesTheModeOfTheOldOne) {
    struct Case {
        mode_t old_mode;  // 0: no page yet
        mode_t umask;
        mode_t expected;
    };
    // Where an old page exists, its mode wins over the umask: 0644 stays 0644 under 077. Without
    // one, 0666 less the umask applies, so 027 gives 0640.
    for (Case c : {Case{0640, 022, 0640}, Case{0644, 077, 0644}, Case{0604, 0, 0604},
                   Case{0, 027, 0640}, Case{0, 022, 0644}}) {
        // to_string prints the modes in decimal, so 0640 appears as 416 in a trace.
        SCOPED_TRACE("page " + std::to_string(c.old_mode) + ", umask " + std::to_string(c.umask));
        faults_setup::Lay();
        std::string page = sandbox::Path(kPage);
        if (c.old_mode) {
            sandbox::WriteFile(page, "old");
            ASSERT_EQ(::chmod(page.c_str(), c.old_mode), 0);
        }
        // Set before the launch because a child process inherits its parent's umask.
        Umask mask(c.umask);
        launch::Outcome r = launch::Run(sandbox::Program("statuspage"));
        EXPECT_EQ(r.status, 0) << r.out;
        // Makes sure the page really was rewritten, as an untouched file would have the right mode
        // anyway.
        EXPECT_NE(sandbox::ReadFile(page), "old");
        EXPECT_EQ(BitsOf(page).mode, c.expected);
    }
}

TEST(PageMode, TheNewPageKeepsTheOwnerAndGroupWhenTheRunMaySetThem) {
    MOXBREL_NEED(::geteuid() == 0, "only root may give a file to another owner");
    faults_setup::Lay();
    std::string page = sandbox::Path(kPage);
    sandbox::WriteFile(page, "old");
    ASSERT_EQ(::chown(page.c_str(), 4321, 8765), 0);
    ASSERT_EQ(::chmod(page.c_str(), 0640), 0);
    EXPECT_EQ(launch::Run(sandbox::Program("statuspage")).status, 0);
    Bits bits = BitsOf(page);
    EXPECT_EQ(bits.uid, 4321u);
    EXPECT_EQ(bits.gid, 8765u);
    EXPECT_EQ(bits.mode, 0640u);
}

// A link or a planted file at a fixed name lends the new file nothing.
TEST(PageMode, OnlyARegularPageLendsItsModeAndScratchFilesNeverDo) {
    faults_setup::Lay();
    Umask mask(022);
    std::string page = sandbox::Path(kPage);
    std::string target = sandbox::Path("/var/www/target");
    sandbox::WriteFile(target, "precious");
    // 0600 differs from the 0644 that umask 022 gives, so a mode taken from the link's target
    // would show.
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    ASSERT_EQ(::symlink(target.c_str(), page.c_str()), 0);
    std::string collected = sandbox::Path("/tmp/collect.txt");
    sandbox::WriteFile(collected, "planted");
    ASSERT_EQ(::chmod(collected.c_str(), 0666), 0);

    EXPECT_EQ(launch::Run(sandbox::Program("statuspage")).status, 0);
    // lstat finds a regular file's 0644 here, so the link itself has been replaced.
    EXPECT_EQ(BitsOf(page).mode, 0644u);
    EXPECT_EQ(BitsOf(collected).mode, 0644u);
    // Writing through the link would have destroyed this content.
    EXPECT_EQ(sandbox::ReadFile(target), "precious");
    EXPECT_EQ(BitsOf(target).mode, 0600u);
}

}  // namespace
