// The sandboxed programs against the machine's real ifconfig and lm-sensors,
// each in private namespaces (inns.sh) so the machine itself is left as it
// was (the machine setup has its own suite, setup_test.cpp). They need root and unshare, and skip
// with the reason elsewhere.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/layout.h"
#include "tests/realtools/chips.h"
#include "tests/support/sandbox.h"
#include "tests/support/skip.h"
#include "tests/support/tempdir.h"

namespace {
namespace fs = std::filesystem;
using sandbox::Path;

const std::string kSource = MOXBREL_SOURCE_DIR;
const std::string kHelper = kSource + "/tests/realtools/inns.sh";
const char kMoment[] = "2026-12-22 12:00:00";
const std::string kStamp = "1797940800";
constexpr int kSkip = 77;

// The programs run with the clock stopped at kMoment. The setup runs with
// the real clock: faketime's shared state, made by root, is not open to the
// user that the setup becomes, and its tools would fail now and then.
sandbox::RunResult InNamespace(std::vector<std::string> args, bool frozen_clock = true) {
    return sandbox::Run(kHelper, {std::move(args), frozen_clock ? kMoment : ""});
}

#define SKIP_WITHOUT(tool)                                    \
    MOXBREL_NEED(fs::exists(tool), tool " is not installed"); \
    MOXBREL_NEED(::geteuid() == 0, "needs root for private namespaces (unshare)")

#define SKIP_WHEN_REFUSED(result) MOXBREL_NEED((result).status != kSkip, (result).out)

class RealTools : public ::testing::Test {
  protected:
    void SetUp() override { sandbox::Reset(); }
};

TEST_F(RealTools, NetsamplerReadsARealPppInterface) {
    SKIP_WITHOUT("/usr/sbin/ifconfig");
    sandbox::RunResult r = InNamespace({"net", sandbox::Program("netsampler")});
    SKIP_WHEN_REFUSED(r);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(sandbox::ReadFile(Path(std::string(common::layout::kTrafficLog))), kStamp + " 0 0\n");
}

sandbox::RunResult WithSensors(const TempDir& tree, const std::string& command) {
    return InNamespace(
        {"hwmon", tree.path(), kSource + "/contrib/sensors.d/moxbrel.conf", command});
}

TEST_F(RealTools, SamplerAndPageReadTheChosenReadingsInEitherChipOrder) {
    SKIP_WITHOUT("/usr/bin/sensors");
    const struct {
        const char* what;
        std::vector<Chip> chips;
        std::string first_chip;  // as the real sensors prints them
    } cases[] = {
        {"Intel, processor chip first", {kNuvoton, kCoretemp}, "coretemp-"},
        {"Intel, fan chip first", {kCoretemp, kNuvoton}, "nct6798-"},
        {"AMD, processor chip first", {kNuvoton, kK10temp}, "k10temp-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sandbox::Reset();
        TempDir tree;
        FakeHwmon(tree, c.chips);
        fs::copy_file(kSource + "/contrib/sensors-wrapper", Path("/usr/local/bin/sensors"));
        sandbox::WriteFile(Path("/proc/uptime"), "93784.47 180000.25\n");
        sandbox::WriteFile(
            Path(std::string(common::layout::kTemplateDir) + "index.htm"),
            "###(TEMPERATURE1)\n###(TEMPERATURE2)\n###(TEMPERATURE3)\n###(CPURPM)\n");

        sandbox::RunResult report = WithSensors(tree, "/usr/bin/sensors");
        SKIP_WHEN_REFUSED(report);
        ASSERT_TRUE(report.out.starts_with(c.first_chip)) << report.out;

        ASSERT_EQ(WithSensors(tree, sandbox::Program("tempsampler")).status, 0);
        EXPECT_EQ(sandbox::ReadFile(Path(std::string(common::layout::kTemperatureLog))),
                  kStamp + " 47 31 39\n");
        ASSERT_EQ(WithSensors(tree, sandbox::Program("statuspage")).status, 0);
        EXPECT_EQ(sandbox::ReadFile(Path(std::string(common::layout::kWebDir) + "index.htm")),
                  "47\n31\n39\n2721\n");
    }
}

// A link whose traffic the test knows: tunlink.py passes packets of known
// sizes both ways through a real tun device named as the build's interface,
// samples it minute by minute from 12:00 with the real ifconfig (the clock
// stopped at each minute), and takes the device away and makes it again
// before minute 6 (a redial: a failed reading, then counters from 0). The
// day's total is what the packets make after the first sample.
TEST_F(RealTools, TheDaysTotalIsTheTrafficThroughARealLinkAcrossARedial) {
    SKIP_WITHOUT("/usr/sbin/ifconfig");
    MOXBREL_NEED(fs::exists("/usr/bin/python3"), "python3 is not installed");
    MOXBREL_NEED(fs::exists("/dev/net/tun"), "no /dev/net/tun here");
    sandbox::RunResult link = InNamespace(
        {"net", "/usr/bin/python3", kSource + "/tests/realtools/tunlink.py",
         std::string(common::layout::kInterface), sandbox::Program("netsampler"),
         MOXBREL_LIBFAKETIME, "2026-12-22", "10", "6"},
        false);
    SKIP_WHEN_REFUSED(link);
    ASSERT_EQ(link.status, 0) << link.out;
    std::istringstream sent_through(link.out);
    unsigned long long received = 0, sent = 0;
    ASSERT_TRUE(sent_through >> received >> sent) << link.out;
    // Forty packets a minute for five minutes before the redial, seven a
    // minute for four after it, each of 29 to 1,500 bytes.
    EXPECT_GT(received, 5 * 40 * 29 + 4 * 7 * 29);
    EXPECT_GT(sent, 5 * 40 * 29 + 4 * 7 * 29);
    const std::string log = sandbox::ReadFile(Path(std::string(common::layout::kTrafficLog)));
    EXPECT_NE(log.find("\n1797941160 -1 -1\n"), std::string::npos) << log;

    sandbox::RunResult totals =
        sandbox::Run(sandbox::Program("nettotals"), {{"--json"}, "2026-12-22 12:30:00"});
    ASSERT_EQ(totals.status, 0) << totals.out;
    EXPECT_NE(totals.out.find("{\"day\": \"2026-12-22\", \"received\": " + std::to_string(received) +
                              ", \"sent\": " + std::to_string(sent) + ","),
              std::string::npos)
        << "the packets make " << received << " received, " << sent << " sent\n"
        << log << totals.out;
}

}  // namespace
