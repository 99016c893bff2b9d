/*
 * Runs the mxtime program and checks the seconds it prints, under a frozen and the real clock, and
 * its exit status when standard output cannot take the line.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "tests/support/launch.h"
#include "tests/support/sandbox.h"

namespace {

TEST(Mxtime, PrintsAClockPast2038UnsignedAndIgnoresParameters) {
    auto r =
        sandbox::Run(MXTIME_PROGRAM, {.args = {"-1", "x"}, .frozen_clock = "2040-01-01 00:00:00"});
    EXPECT_EQ(r.status, 0);
    // 25567 days of 86400 seconds, above the signed 32-bit limit of 2147483647.
    EXPECT_EQ(r.out, "2208988800\n");
}

TEST(Mxtime, PrintsTheClockOfTheMoment) {
    unsigned long before = static_cast<unsigned long>(std::time(nullptr));
    auto r = sandbox::Run(MXTIME_PROGRAM);
    unsigned long after = static_cast<unsigned long>(std::time(nullptr));
    EXPECT_EQ(r.status, 0);
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.back(), '\n');
    unsigned long printed = std::stoul(r.out);
    // Turning the number back into text rules out padding, signs and trailing text, which
    // std::stoul would let pass.
    EXPECT_EQ(std::to_string(printed) + "\n", r.out);
    EXPECT_GE(printed, before);
    EXPECT_LE(printed, after);
}

// Its one line is checked like every other program's output: a failure is
// never reported as success.
TEST(Mxtime, AFailedWriteEndsByTheConvention) {
    struct Case {
        const char* what;
        launch::Out out;
        int status;
    };
    // The statuses are the Linux error numbers ENOSPC, 28, and EBADF, 9.
    for (Case c : {Case{"on a full disk", launch::Out::kDevFull, 28},
                   Case{"closed", launch::Out::kClosed, 9}}) {
        SCOPED_TRACE(std::string("standard output ") + c.what);
        launch::Outcome r = launch::Run(MXTIME_PROGRAM, c.out);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, c.status);
    }
}

}  // namespace
