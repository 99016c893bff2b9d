// The sandboxed programs against the machine's real ifconfig and lm-sensors,
// and the machine setup script, each in private namespaces (inns.sh) so the
// machine itself is left as it was. They need root and unshare, and skip
// with the reason elsewhere.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/sandbox.h"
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

#define SKIP_WITHOUT(tool)                                           \
    if (!fs::exists(tool)) GTEST_SKIP() << tool " is not installed"; \
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for private namespaces (unshare)"

#define SKIP_WHEN_REFUSED(result) \
    if ((result).status == kSkip) GTEST_SKIP() << (result).out

class RealTools : public ::testing::Test {
  protected:
    void SetUp() override { sandbox::Reset(); }
};

TEST_F(RealTools, NetsamplerReadsARealPppInterface) {
    SKIP_WITHOUT("/usr/sbin/ifconfig");
    sandbox::RunResult r = InNamespace({"net", sandbox::Program("netsampler")});
    SKIP_WHEN_REFUSED(r);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(sandbox::ReadFile(Path("/home/tovik/develop/moxbrel/netst.log")), kStamp + " 0 0\n");
}

// One fake chip for the real lm-sensors: a hwmon folder of name, readings
// (tempK_input in millidegrees, fanK_input in RPM) and driver labels.
struct Chip {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;
};

const Chip kCoretemp = {"coretemp",
                        {{"temp1_input", "47000"},
                         {"temp1_label", "Package id 0"},
                         {"temp1_max", "84000"},
                         {"temp2_input", "44000"},
                         {"temp2_label", "Core 0"}}};
const Chip kK10temp = {"k10temp", {{"temp1_input", "47250"}, {"temp1_label", "Tctl"}}};
// The board chip with a CPUTIN reading that must not be taken for the CPU.
const Chip kNuvoton = {"nct6798",
                       {{"temp1_input", "31000"},
                        {"temp1_label", "SYSTIN"},
                        {"temp2_input", "55000"},
                        {"temp2_label", "CPUTIN"},
                        {"temp3_input", "39000"},
                        {"temp3_label", "AUXTIN0"},
                        {"fan1_input", "903"},
                        {"fan2_input", "2721"},
                        {"fan2_min", "300"}}};

// Lays out the chips as hwmon0, hwmon1, ... in `tree`.
void FakeHwmon(const TempDir& tree, const std::vector<Chip>& chips) {
    for (std::size_t i = 0; i < chips.size(); ++i) {
        std::string dir = tree / ("hwmon" + std::to_string(i));
        sandbox::WriteFile(dir + "/name", chips[i].name + "\n");
        for (const auto& [file, value] : chips[i].files)
            sandbox::WriteFile(dir + "/" + file, value + "\n");
    }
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
            Path("/home/tovik/develop/moxbrel/data/index.htm"),
            "###(TEMPERATURE1)\n###(TEMPERATURE2)\n###(TEMPERATURE3)\n###(CPURPM)\n");

        sandbox::RunResult report = WithSensors(tree, "/usr/bin/sensors");
        SKIP_WHEN_REFUSED(report);
        ASSERT_TRUE(report.out.starts_with(c.first_chip)) << report.out;

        ASSERT_EQ(WithSensors(tree, sandbox::Program("tempsampler")).status, 0);
        EXPECT_EQ(sandbox::ReadFile(Path("/home/tovik/develop/moxbrel/tempst.log")),
                  kStamp + " 47 31 39\n");
        ASSERT_EQ(WithSensors(tree, sandbox::Program("statuspage")).status, 0);
        EXPECT_EQ(sandbox::ReadFile(Path("/var/www/htdocs/moxbrel/index.htm")),
                  "47\n31\n39\n2721\n");
    }
}

// The setup script from the installed layout, in a namespace where /home,
// /usr/local, /etc/sensors.d and /var/www start empty.
const std::string kStage =
    "set -e; P=/usr/local; S=" + kSource +
    "; mkdir -p $P/share/moxbrel $P/share/doc/moxbrel/examples/sensors.d"
    "; cp $S/scripts/machine-setup.sh $S/statuspage/template/index.htm $P/share/moxbrel/"
    "; cp $S/contrib/crontab $S/contrib/sensors-wrapper $P/share/doc/moxbrel/examples/"
    "; cp $S/contrib/sensors.d/moxbrel.conf $P/share/doc/moxbrel/examples/sensors.d/"
    // A /tmp of the namespace's own, laid only now: the source may lie in
    // the machine's /tmp.
    "; mount -t tmpfs moxbrel /tmp; ";
const std::string kSetup = "sh /usr/local/share/moxbrel/machine-setup.sh >/dev/null 2>&1";
const std::string kList =
    "find /home /var/www /etc/sensors.d /usr/local/bin -printf '%M %U:%G %p %l\\n' | sort; "
    "md5sum /usr/local/bin/sensors /etc/sensors.d/moxbrel.conf "
    "/home/tovik/develop/moxbrel/data/index.htm; ";

sandbox::RunResult RunSetup(const std::string& owner, const std::string& script) {
    return InNamespace({"setup", owner, "sh", "-c", kStage + script}, false);
}

TEST_F(RealTools, SetupRefusesAHomeFolderThatIsMissingOrRoots) {
    // Without them the script would install the packages.
    SKIP_WITHOUT("/usr/sbin/ifconfig");
    SKIP_WITHOUT("/usr/bin/sensors");
    SKIP_WITHOUT("/usr/bin/setpriv");
    for (const char* owner : {"none", "0:0"}) {
        sandbox::RunResult r =
            RunSetup(owner,
                     "set +e; sh /usr/local/share/moxbrel/machine-setup.sh 2>&1; "
                     "echo status $?; test -e /var/www || "
                     "test -e /usr/local/bin/sensors || "
                     "test -e /etc/sensors.d/moxbrel.conf || echo nothing placed");
        SKIP_WHEN_REFUSED(r);
        EXPECT_TRUE(r.out.starts_with("machine-setup: /home/tovik is ")) << r.out;
        EXPECT_TRUE(r.out.ends_with("\nstatus 1\nnothing placed\n")) << r.out;
    }
}

TEST_F(RealTools, SetupPlacesEverythingForTheUserOnceAndNeverFollowsALink) {
    // Without them the script would install the packages.
    SKIP_WITHOUT("/usr/sbin/ifconfig");
    SKIP_WITHOUT("/usr/bin/sensors");
    SKIP_WITHOUT("/usr/bin/setpriv");
    sandbox::RunResult r =
        RunSetup("4242:4243", kSetup + "; " + kList + "echo ==; " + kSetup + "; " + kList);
    SKIP_WHEN_REFUSED(r);
    std::size_t half = r.out.find("==\n");
    ASSERT_NE(half, std::string::npos) << r.out;
    const std::string first = r.out.substr(0, half);
    EXPECT_EQ(r.out.substr(half + 3), first) << "a second run changed something";
    for (const char* line : {
             "drwxr-xr-x 4242:4243 /home/tovik/develop/moxbrel/data \n",
             "-rw-r--r-- 4242:4243 /home/tovik/develop/moxbrel/data/index.htm \n",
             "drwxr-xr-x 4242:4243 /var/www/htdocs/moxbrel \n",
             "drwxr-xr-x 0:0 /var/www/htdocs \n",
             "-rwxr-xr-x 0:0 /usr/local/bin/sensors \n",
             "-rw-r--r-- 0:0 /etc/sensors.d/moxbrel.conf \n",
         }) {
        EXPECT_NE(first.find(line), std::string::npos) << line << first;
    }
    // Installed copies are the shipped files.
    for (const char* shipped : {"contrib/sensors-wrapper", "contrib/sensors.d/moxbrel.conf",
                                "statuspage/template/index.htm"}) {
        sandbox::RunResult sum = sandbox::Run("/usr/bin/md5sum", {{kSource + "/" + shipped}, ""});
        EXPECT_NE(first.find(sum.out.substr(0, 32)), std::string::npos) << shipped;
    }

    // Links and files already in place are kept as they are, even dangling
    // ones that point where the setup would write.
    r = RunSetup(
        "4242:4243",
        "ln -s /tmp/moxbrel-victim /usr/local/bin/sensors; "
        "ln -s /tmp/moxbrel-victim /etc/sensors.d/moxbrel.conf; "
        "mkdir -p /home/tovik/develop/moxbrel/data; echo mine > "
        "/home/tovik/develop/moxbrel/data/index.htm; chown -R 4242:4243 /home/tovik/develop; " +
            kSetup + "; ls -l /usr/local/bin/sensors /etc/sensors.d/moxbrel.conf; " +
            "cat /home/tovik/develop/moxbrel/data/index.htm; "
            "test ! -e /tmp/moxbrel-victim || echo followed a link");
    EXPECT_NE(r.out.find("/usr/local/bin/sensors -> /tmp/moxbrel-victim"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("/etc/sensors.d/moxbrel.conf -> /tmp/moxbrel-victim"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\nmine\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("followed a link"), std::string::npos) << r.out;

    // Scratch files that a root schedule left in /tmp would make every run
    // of the user's fail (a file of another owner in sticky /tmp cannot be
    // replaced): the setup removes them, and keeps the user's own.
    r = RunSetup("4242:4243",
                 "touch /tmp/mxntmp /tmp/collect.txt; ln -s /etc/passwd /tmp/mxptmp; "
                 "touch /tmp/tempst.tmp; chown -h 4242:4243 /tmp/tempst.tmp; " +
                     kSetup + "; ls -a /tmp; test -e /etc/passwd && echo passwd kept");
    for (const char* gone : {"\nmxntmp\n", "\ncollect.txt\n", "\nmxptmp\n"})
        EXPECT_EQ(r.out.find(gone), std::string::npos) << gone << r.out;
    EXPECT_NE(r.out.find("\ntempst.tmp\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("passwd kept"), std::string::npos) << r.out;

    // Project folders left behind by root: the user could not write the
    // logs there, so the setup says so and fails.
    r = RunSetup("4242:4243",
                 "mkdir -p /home/tovik/develop/moxbrel/data; set +e; "
                 "sh /usr/local/share/moxbrel/machine-setup.sh 2>&1; echo status $?");
    EXPECT_NE(r.out.find("machine-setup: /home/tovik/develop/moxbrel is not writable by its user"),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(r.out.ends_with("\nstatus 1\n")) << r.out;
}

}  // namespace
