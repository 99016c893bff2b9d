#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

// A test that needs something of the machine (root, unshare, a Debian
// package) skips with the reason where it is missing. CI has all of it, so
// there (CI=true, as .ci/run is started) a missing need fails the test
// instead: a skip in CI would hide that the test never ran.
inline bool InCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string_view(ci) == "true";
}

#define MOXBREL_NEED(condition, why)                                       \
    do {                                                                   \
        if (!(condition)) {                                                \
            if (InCi()) FAIL() << (why) << " (CI must run this test)";     \
            GTEST_SKIP() << (why);                                         \
        }                                                                  \
    } while (false)
