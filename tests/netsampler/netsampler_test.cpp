// The sandboxed netsampler run as a whole, with a fake ifconfig.
#include <gtest/gtest.h>

#include <string>

#include "common/layout.h"
#include "tests/support/sandbox.h"

namespace {

// Runs the real netsampler program in a sandbox where a shell script stands in for ifconfig, then
// compares the whole traffic log with the expected text. The fixture resets the sandbox before
// each test, so a test first installs its fake tool, then puts any earlier log in place, and only
// then takes a sample. The clock is fixed, which makes the time stamp of a logged line
// predictable.
const char kMoment[] = "2026-12-22 12:00:00";
// kMoment read as UTC, in Unix seconds: 20809 days * 86400 + 43200 = 1797940800.
const std::string kStamp = "1797940800";

std::string Log() {
    return sandbox::Path(std::string(common::layout::kTrafficLog));
}

sandbox::RunResult Sample() {
    return sandbox::Run(sandbox::Program("netsampler"), {{}, kMoment});
}

class NetSampler : public ::testing::Test {
  protected:
    void SetUp() override { sandbox::Reset(); }
};

TEST_F(NetSampler, LogsTheCountersOfTheReport) {
    // The fake fails for any first argument but ppp0, so the expected counters also show that the
    // program asked for that interface.
    sandbox::FakeTool(
        "ifconfig",
        "[ \"$1\" = ppp0 ] || exit 1\n"
        "echo 'ppp0      Link encap:Point-to-Point Protocol'\n"
        "echo '          RX packets:10 errors:0'\n"
        "echo '          RX bytes:123456789 (117.7 MiB)  TX bytes:9876543 (9.4 MiB)'");
    sandbox::RunResult r = Sample();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(sandbox::ReadFile(Log()), kStamp + " 123456789 9876543\n");
    // The capture stays for the next run to overwrite.
    EXPECT_NE(sandbox::ReadFile(sandbox::Path("/tmp/mxntmp")).find("RX bytes"), std::string::npos);
}

TEST_F(NetSampler, LogsTheCountersOfTodaysReport) {
    // Here "bytes" is followed by a blank instead of a colon, and the two counters stand on
    // separate lines with error lines between.
    sandbox::FakeTool("ifconfig",
                      "[ \"$1\" = ppp0 ] || exit 1\n"
                      "cat <<'OUT'\n"
                      "ppp0: flags=4305<UP,POINTOPOINT,RUNNING,NOARP,MULTICAST>  mtu 1492\n"
                      "        inet 10.64.0.2  netmask 255.255.255.255  destination 10.64.0.1\n"
                      "        ppp  txqueuelen 3  (Point-to-Point Protocol)\n"
                      "        RX packets 1146  bytes 1636488 (1.5 MiB)\n"
                      "        RX errors 0  dropped 0  overruns 0  frame 0\n"
                      "        TX packets 1153  bytes 1639992 (1.5 MiB)\n"
                      "        TX errors 0  dropped 0 overruns 0  carrier 0  collisions 0\n"
                      "OUT");
    EXPECT_EQ(Sample().status, 0);
    EXPECT_EQ(sandbox::ReadFile(Log()), kStamp + " 1636488 1639992\n");
}

TEST_F(NetSampler, AReportWithoutCountersLogsNoReading) {
    const struct {
        const char* what;
        const char* ifconfig;
    } cases[] = {
        {"nothing on standard output", "echo 'ppp0: error fetching interface information' >&2"},
        {"failure marker on the first line",
         "echo 'ppp0: error fetching interface information'\necho 'RX bytes:5 TX bytes:6'"},
        {"today's layout, transmit line only",
         "echo 'ppp0: flags=4305<UP>  mtu 1492'\necho '  TX packets 3  bytes 6 (6.0 B)'"},
    };
    for (const auto& c : cases) {
        // The fixture resets once per test, not per case; without this call the line of the case
        // before would stay in the log and break the exact comparison.
        SetUp();
        sandbox::FakeTool("ifconfig", c.ifconfig);
        EXPECT_EQ(Sample().status, 0) << c.what;
        // One missing counter voids both: the last case reports 6 transmitted bytes, yet logs -1
        // -1.
        EXPECT_EQ(sandbox::ReadFile(Log()), kStamp + " -1 -1\n") << c.what;
    }
}

TEST_F(NetSampler, AppendsToAnExistingLog) {
    // The report ends without a line break, and its last line must still count.
    sandbox::FakeTool("ifconfig", "printf 'ppp0\\nRX bytes:7 TX bytes:8'");
    sandbox::WriteFile(Log(), "100 1 2\n");
    Sample();
    Sample();
    EXPECT_EQ(sandbox::ReadFile(Log()), "100 1 2\n" + kStamp + " 7 8\n" + kStamp + " 7 8\n");
}

TEST_F(NetSampler, ATornLastLineKeepsTheNewSampleOnItsOwnLine) {
    sandbox::FakeTool("ifconfig", "printf 'ppp0\\nRX bytes:7 TX bytes:8\\n'");
    sandbox::WriteFile(Log(), "100 1 2\n200 3");
    Sample();
    // The blank makes the torn line one that no reader takes.
    EXPECT_EQ(sandbox::ReadFile(Log()), "100 1 2\n200 3 \n" + kStamp + " 7 8\n");
}

TEST_F(NetSampler, AnUnwritableLogEndsTheRunByTheFailureConvention) {
    sandbox::FakeTool("ifconfig", "printf 'ppp0\\nRX bytes:7 TX bytes:8\\n'");
    // A folder where the log should be: opening it for appending fails.
    sandbox::WriteFile(Log() + "/x", "");
    sandbox::RunResult r = Sample();
    // The exit status is the errno of the failed open, the same number as in the message: EISDIR
    // is 21 on Linux.
    EXPECT_EQ(r.status, EISDIR);
    EXPECT_EQ(r.out, "Runtime error 21 at open " + Log() + "\n");
}

}  // namespace

namespace {

// The fake ifconfig logs its arguments, each on a line, and reports
// counters.
const char kLoggingIfconfig[] =
    "for a in \"$@\"; do echo \"$a\" >>\"$0.args\"; done\n"
    "echo \"$1\"; echo 'RX bytes:7 TX bytes:8'";

std::string Arguments() {
    const std::string args = sandbox::FakeBin() + "/ifconfig.args";
    return sandbox::Exists(args) ? sandbox::ReadFile(args) : "";
}

}  // namespace

TEST_F(NetSampler, AsksForTheInterfaceTheSettingsName) {
    const std::string settings = sandbox::Path(std::string(common::layout::kSettings));
    const struct {
        const char* settings;  // nullptr: no file
        const char* arguments;
    } cases[] = {
        {nullptr, "ppp0\n"},
        {"interface = eth7\n", "eth7\n"},
        {"# the fibre\ninterface = enp3s0.100\n", "enp3s0.100\n"},
        // Refused names keep the build's.
        {"interface = eth7;touch /tmp/x\n", "ppp0\n"},
        {"interface = eth7 eth8\n", "ppp0\n"},
        {"interface = $(id)\n", "ppp0\n"},
        {"interface = a_name_too_long\n", "a_name_too_long\n"},
        {"interface = a_name_too_long1\n", "ppp0\n"},
    };
    for (const auto& c : cases) {
        sandbox::Reset();
        sandbox::FakeTool("ifconfig", kLoggingIfconfig);
        if (c.settings != nullptr) sandbox::WriteFile(settings, c.settings);
        sandbox::RunResult r = Sample();
        const char* what = c.settings != nullptr ? c.settings : "(no file)";
        EXPECT_EQ(r.status, 0) << what;
        EXPECT_EQ(r.out, "") << what;  // a bad line is passed over silently
        EXPECT_EQ(Arguments(), c.arguments) << what;
        EXPECT_EQ(sandbox::ReadFile(Log()), kStamp + " 7 8\n") << what;
        EXPECT_FALSE(sandbox::Exists(sandbox::Path("/tmp/x"))) << what;
    }
}
