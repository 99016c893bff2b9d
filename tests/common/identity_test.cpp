// A run started as root becomes the owner of the panel's home folder.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/identity.h"
#include "tests/support/skip.h"
#include "tests/support/tempdir.h"

namespace {

struct Who {
    uid_t uid;
    gid_t gid;
};

// Run in a child: exit status 0 when the ids are exactly `want` (real,
// effective and saved), without supplementary groups, and root's rights
// cannot be taken back; else what differs on standard error.
[[noreturn]] void ExpectIds(Who want) {
    uid_t r, e, s;
    gid_t rg, eg, sg;
    ::getresuid(&r, &e, &s);
    ::getresgid(&rg, &eg, &sg);
    int groups = ::getgroups(0, nullptr);
    bool same = r == want.uid && e == want.uid && s == want.uid && rg == want.gid &&
                eg == want.gid && sg == want.gid;
    bool regained = want.uid != 0 && ::setuid(0) == 0;
    if (same && !regained && (want.uid == 0 || groups == 0)) ::_exit(0);
    std::fprintf(stderr, "uid %u %u %u gid %u %u %u, %d groups, root regained: %d\n", r, e, s, rg,
                 eg, sg, groups, regained);
    ::_exit(1);
}

TEST(BecomeHomeOwner, TakesTheHomesOwnerOnlyWhenStartedAsRootAndTheOwnerIsNotRoot) {
    MOXBREL_NEED(::geteuid() == 0, "needs root to give a folder to another owner and change ids");
    struct Case {
        const char* what;
        bool home;     // the folder is there
        Who owner;     // of the folder
        Who start;     // the run's ids at the start
        Who expected;  // its ids afterwards
    };
    const Case cases[] = {
        {"owned by a user", true, {4242, 4243}, {0, 0}, {4242, 4243}},
        {"owned by a user, group root", true, {4242, 0}, {0, 0}, {4242, 0}},
        {"owned by root", true, {0, 0}, {0, 0}, {0, 0}},
        {"owned by root, group of a user", true, {0, 4243}, {0, 0}, {0, 0}},
        {"missing", false, {0, 0}, {0, 0}, {0, 0}},
        {"a run that is not root", true, {4242, 4243}, {4244, 4245}, {4244, 4245}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string home = dir / "tovik";
        if (c.home) {
            ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
            ASSERT_EQ(::chown(home.c_str(), c.owner.uid, c.owner.gid), 0);
        }
        EXPECT_EXIT(
            {
                if (c.start.uid != 0) {
                    if (::setgroups(0, nullptr) != 0 || ::setgid(c.start.gid) != 0 ||
                        ::setuid(c.start.uid) != 0)
                        ::_exit(2);
                }
                common::BecomeHomeOwner(home);
                ExpectIds(c.expected);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
