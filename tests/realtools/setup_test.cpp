// The one-time machine setup, installed as `cmake --install` installs it and
// run as root in private namespaces (inns.sh setup): /etc, /var and /usr are
// overlays that vanish with the namespace, /home, /usr/local, /etc/sensors.d,
// /var/www and /tmp start empty. Nothing of the machine changes. The tests
// need root, unshare and the overlay file system; in CI a missing need fails.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/realtools/chips.h"
#include "tests/support/printable_cases.h"
#include "tests/support/sandbox.h"
#include "tests/support/skip.h"
#include "tests/support/tempdir.h"

namespace {
namespace fs = std::filesystem;

const std::string kSource = MOXBREL_SOURCE_DIR;
const std::string kHelper = kSource + "/tests/realtools/inns.sh";
constexpr int kSkip = 77;
// The build's folders (cmake/Layout.cmake), as the installed programs have them.
const std::string kWeb = MOXBREL_WEB_DIR;
const std::string kProject = MOXBREL_PROJECT_DIR;

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The pictures that the shipped crontab's commands publish in the web folder
// (its $W/<name>, less the temporary names), so the tests follow the crontab.
std::set<std::string> CrontabPictures() {
    std::ifstream in(kSource + "/contrib/crontab");
    std::set<std::string> names;
    const std::regex picture(R"(\$W/([A-Za-z0-9_.]+))");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        for (std::sregex_iterator m(line.begin(), line.end(), picture), end; m != end; ++m) {
            std::string name = (*m)[1];
            if (!name.ends_with(".new")) names.insert(name);
        }
    }
    return names;
}

// The machine a test's script runs on.
struct Machine {
    std::string home = "user";  // inns.sh setup's <home>
    std::string prefix = "/usr/local";
    bool readings = false;  // a real ppp0 and the fake chips, for a cycle with real readings
    bool installed = true;  // the programs installed below prefix before the script runs
    // A file of the test's, copied into the namespace's /var/tmp before its
    // fresh /tmp hides whatever lies below /tmp (a checkout there too).
    std::string carry = "";
};

#define ASSERT_RAN(result) MOXBREL_NEED((result).status != kSkip, (result).out)

class Setup : public ::testing::Test {
  protected:
    void SetUp() override {
        MOXBREL_NEED(::geteuid() == 0, "the setup tests need root for private namespaces");
        // Without them the setup would install their packages.
        for (const char* tool : {"/usr/sbin/ifconfig", "/usr/bin/sensors", "/usr/bin/crontab",
                                 "/usr/bin/setpriv", "/usr/sbin/useradd", "/usr/sbin/adduser"})
            MOXBREL_NEED(fs::exists(tool), std::string(tool) + " is not installed");
        FakeHwmon(tree_, {kNuvoton, kCoretemp});
    }

    // Runs `script` as root in a fresh namespace where the programs are
    // installed below machine.prefix. The script finds $SETUP (the installed
    // setup script), $P (the project folder) and $W (the web folder).
    sandbox::RunResult On(const Machine& machine, const std::string& script) {
        std::string stage = stage_ / std::to_string(staged_.size());
        if (auto s = staged_.find(machine.prefix); s != staged_.end()) {
            stage = s->second;
        } else {
            std::string command = "DESTDIR='" + stage + "' '" MOXBREL_CMAKE "' --install '" +
                                  MOXBREL_BUILD_DIR "' --prefix '" + machine.prefix +
                                  "' >/dev/null";
            if (std::system(command.c_str()) != 0) return {1, "cannot stage: " + command};
            staged_[machine.prefix] = stage;
        }
        const std::string prelude =
            "set -e; " +
            (machine.installed
                 ? "cp -a '" + stage + machine.prefix + "/.' '" + machine.prefix + "/'; "
                 : std::string()) +
            (machine.carry.empty() ? std::string() : "cp '" + machine.carry + "' /var/tmp/; ") +
            "mount -t tmpfs -o mode=1777 moxbrel /tmp; SETUP='sh " + machine.prefix +
            "/share/moxbrel/machine-setup.sh'; W=" + kWeb + "; P=" + kProject + "; set +e\n";
        std::vector<std::string> args;
        if (machine.readings)
            args = {"net",   "sh",         kHelper,
                    "hwmon", tree_.path(), kSource + "/contrib/sensors.d/moxbrel.conf",
                    "sh",    kHelper};
        for (const std::string& a : {std::string("setup"), machine.home, std::string("sh"),
                                     std::string("-c"), prelude + script})
            args.push_back(a);
        return sandbox::Run(kHelper, {args, ""});
    }

    TempDir stage_;
    TempDir tree_;
    std::map<std::string, std::string> staged_;
};

const std::string kList =
    "find /home /var/www /etc/sensors.d /usr/local/bin -printf '%M %U:%G %p %l\\n' | sort; "
    "md5sum /usr/local/bin/sensors /etc/sensors.d/moxbrel.conf $P/data/index.htm "
    "$P/data/panel.conf; ";

TEST_F(Setup, PlacesEverythingForTheUserOnceAndNeverFollowsALink) {
    sandbox::RunResult r = On(
        {}, "$SETUP >/dev/null 2>&1; " + kList + "echo ==; " + "$SETUP >/dev/null 2>&1; " + kList);
    ASSERT_RAN(r);
    std::size_t half = r.out.find("==\n");
    ASSERT_NE(half, std::string::npos) << r.out;
    const std::string first = r.out.substr(0, half);
    EXPECT_EQ(r.out.substr(half + 3), first) << "a second run changed something";
    for (const char* line : {
             "drwxr-xr-x 4242:4243 " MOXBREL_PROJECT_DIR "/data \n",
             "-rw-r--r-- 4242:4243 " MOXBREL_PROJECT_DIR "/data/index.htm \n",
             "-rw-r--r-- 4242:4243 " MOXBREL_PROJECT_DIR "/data/panel.conf \n",
             "drwxr-xr-x 4242:4243 /var/www/htdocs/moxbrel \n",
             "drwxr-xr-x 0:0 /var/www/htdocs \n",
             "-rwxr-xr-x 0:0 /usr/local/bin/sensors \n",
             "-rw-r--r-- 0:0 /etc/sensors.d/moxbrel.conf \n",
         }) {
        EXPECT_TRUE(Has(first, line)) << line << first;
    }
    // Installed copies are the shipped files.
    for (const char* shipped : {"contrib/sensors-wrapper", "contrib/sensors.d/moxbrel.conf",
                                "statuspage/template/index.htm", "contrib/panel.conf"}) {
        sandbox::RunResult sum = sandbox::Run("/usr/bin/md5sum", {{kSource + "/" + shipped}, ""});
        EXPECT_TRUE(Has(first, sum.out.substr(0, 32))) << shipped;
    }

    // Links and files already in place are kept as they are, even dangling
    // ones that point where the setup would write.
    r = On({},
           "ln -s /tmp/moxbrel-victim /usr/local/bin/sensors; "
           "ln -s /tmp/moxbrel-victim /etc/sensors.d/moxbrel.conf; "
           "mkdir -p $P/data; echo mine > $P/data/index.htm; echo 'days = utc' > $P/data/panel.conf; "
           "chown -R 4242:4243 ${P%/*}; $SETUP >/dev/null 2>&1; "
           "ls -l /usr/local/bin/sensors /etc/sensors.d/moxbrel.conf; cat $P/data/index.htm; "
           "cat $P/data/panel.conf; "
           "test ! -e /tmp/moxbrel-victim || echo followed a link");
    EXPECT_TRUE(Has(r.out, "/usr/local/bin/sensors -> /tmp/moxbrel-victim")) << r.out;
    EXPECT_TRUE(Has(r.out, "/etc/sensors.d/moxbrel.conf -> /tmp/moxbrel-victim")) << r.out;
    EXPECT_TRUE(Has(r.out, "\nmine\ndays = utc\n")) << r.out;
    EXPECT_FALSE(Has(r.out, "followed a link")) << r.out;

    // Scratch names in /tmp of another owner (a root run's, a link, a
    // folder) would make every run of the user's fail: the setup removes
    // them and keeps the user's own; the cycle's runs then make their own.
    r = On({},
           "touch /tmp/mxntmp; mkdir /tmp/collect.txt; touch /tmp/collect.txt/x; "
           "ln -s /etc/passwd /tmp/mxptmp; touch /tmp/tempst.tmp; "
           "chown -h 4242:4243 /tmp/tempst.tmp; $SETUP 2>&1; echo status $?; "
           "stat -c '%U %F %n' /tmp/mxntmp /tmp/collect.txt /tmp/mxptmp /tmp/tempst.tmp; "
           "test -s /etc/passwd && echo passwd kept");
    for (const char* gone : {"/tmp/mxntmp", "/tmp/collect.txt", "/tmp/mxptmp"}) {
        EXPECT_TRUE(Has(r.out, std::string("removed ") + gone + ", left by another user"))
            << gone << r.out;
        EXPECT_FALSE(Has(r.out, std::string("root regular empty file ") + gone)) << r.out;
        EXPECT_FALSE(Has(r.out, std::string("root directory ") + gone)) << r.out;
        EXPECT_FALSE(Has(r.out, std::string("root symbolic link ") + gone)) << r.out;
    }
    EXPECT_FALSE(Has(r.out, "removed /tmp/tempst.tmp")) << r.out;
    EXPECT_TRUE(Has(r.out, "\nstatus 0\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "passwd kept")) << r.out;

    // Project folders left behind by root: the user could not write the
    // logs there, so the setup says how to mend it and fails.
    r = On({}, "mkdir -p $P/data; $SETUP 2>&1; echo status $?");
    EXPECT_TRUE(Has(r.out, "machine-setup: " + kProject +
                               " is not writable by its user: as root, chown tovik:tovik " +
                               kProject + "\n"))
        << r.out;
    EXPECT_TRUE(r.out.ends_with("\nstatus 1\n")) << r.out;
}

TEST_F(Setup, RefusesAHomeFolderItCannotUseAndSaysTheCommandThatMendsIt) {
    const struct {
        const char* home;
        const char* before;
        const char* message;
    } cases[] = {
        {"root", "", "machine-setup: /home/tovik is owned by root"},
        {"nohome", "", "machine-setup: /home/tovik is missing, though the user tovik exists"},
        // A system account would get the schedule and the web folder.
        {"user", "chown www-data:www-data /home/tovik; ",
         "machine-setup: /home/tovik belongs to www-data (uid 33), not to tovik: give it to "
         "tovik with\n    chown tovik:tovik /home/tovik\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // The command is the indented line of the message; run as printed,
        // the setup then goes through.
        sandbox::RunResult r =
            On({c.home}, std::string(c.before) +
                             "$SETUP >/tmp/out 2>&1; echo status $?; cat /tmp/out; "
                             "test -e /var/www/htdocs || test -e /usr/local/bin/sensors || "
                             "test -e /etc/sensors.d/moxbrel.conf || echo nothing placed; "
                             "command=$(sed -n 's/^    //p' /tmp/out); echo \"command: $command\"; "
                             "eval \"$command\"; $SETUP >/dev/null 2>&1; echo then status $?; "
                             "stat -c '%U %n' /home/tovik");
        ASSERT_RAN(r);
        EXPECT_TRUE(r.out.starts_with("status 1\n" + std::string(c.message))) << r.out;
        EXPECT_TRUE(Has(r.out, "\nnothing placed\n")) << r.out;
        EXPECT_TRUE(Has(r.out, "\nthen status 0\ntovik /home/tovik\n")) << r.out;
    }
}

// An account named tovik that is a system account (below UID_MIN of
// /etc/login.defs, 1000 where it says nothing) is no panel's user.
TEST_F(Setup, RefusesAUserBelowUidMin) {
    const struct {
        const char* what;
        const char* before;
        const char* message;
    } cases[] = {
        {"UID_MIN 5000", "sed -i 's/^UID_MIN.*/UID_MIN 5000/' /etc/login.defs; ",
         "machine-setup: /home/tovik belongs to tovik with uid 4242, a system account (UID_MIN "
         "in /etc/login.defs is 5000)"},
        // usermod would refuse while a process of uid 4242 runs elsewhere.
        {"no UID_MIN",
         "sed -i '/^UID_MIN/d' /etc/login.defs; sed -i 's/^tovik:x:4242:/tovik:x:999:/' "
         "/etc/passwd; chown 999 /home/tovik; ",
         "machine-setup: /home/tovik belongs to tovik with uid 999, a system account (UID_MIN "
         "in /etc/login.defs is 1000)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sandbox::RunResult r =
            On({}, std::string(c.before) +
                       "$SETUP 2>&1; echo status $?; test -e /var/www/htdocs || "
                       "crontab -l -u tovik >/dev/null 2>&1 || echo nothing placed");
        ASSERT_RAN(r);
        EXPECT_TRUE(r.out.starts_with(c.message)) << r.out;
        EXPECT_TRUE(r.out.ends_with("\nstatus 1\nnothing placed\n")) << r.out;
    }
}

// Another user's folder at a scratch name that root cannot remove (here it
// holds a mount; a folder that keeps filling is another) stays, and the
// setup still lays out the folders, installs the crontab and runs the cycle.
TEST_F(Setup, GoesOnWhenAScratchNameInTmpCannotBeRemoved) {
    sandbox::RunResult r =
        On({},
           "mkdir -p /tmp/collect.txt/in; mount -t tmpfs eve /tmp/collect.txt/in; "
           "touch /tmp/collect.txt/in/x; chown -R 4244:4244 /tmp/collect.txt; $SETUP 2>&1; "
           "echo status $?; stat -c '%U %n' $P/data $W/index.htm; crontab -l -u tovik | "
           "grep -c netsampler");
    ASSERT_RAN(r);
    EXPECT_TRUE(Has(r.out,
                    "could not remove /tmp/collect.txt of uid 4244: the programs go on beside "
                    "it; remove it by hand\n"))
        << r.out;
    EXPECT_TRUE(
        Has(r.out, "\nstatus 0\ntovik " + kProject + "/data\ntovik " + kWeb + "/index.htm\n1\n"))
        << r.out;
}

TEST_F(Setup, OnAFreshMachineCreatesTheUserAndRemovesItOnlyWhenAsked) {
    sandbox::RunResult r =
        On({"none"},
           "$SETUP 2>&1; echo status $?; getent passwd tovik | cut -d: -f1,6; id -u tovik "
           ">/tmp/uid; "
           "stat -c '%U %n' /home/tovik $P/netst.log; crontab -l -u tovik >/dev/null && "
           "echo has a crontab; echo ==; $SETUP --remove 2>&1; getent passwd tovik "
           ">/dev/null && echo the user stays; echo ==; "
           // A line of the user's own, which goes with the user.
           "echo '0 3 * * * backup' | crontab -u tovik -; $SETUP --remove --user 2>&1; "
           "getent passwd tovik || echo the user is gone; test -s $P/netst.log && echo "
           "the log stays; test -e /var/spool/cron/crontabs/tovik && echo a crontab stays; "
           "echo ==; find /home/tovik $W ! -user root; echo end; "
           // A later account given the same uid gets nothing of the panel.
           "useradd -u $(cat /tmp/uid) -M mallory; $SETUP 2>&1 | head -n 1; "
           "crontab -l -u mallory 2>/dev/null || echo no crontab");
    ASSERT_RAN(r);
    const std::string created = r.out.substr(0, r.out.find("==\n"));
    EXPECT_TRUE(Has(created, "created the user tovik\n")) << r.out;
    EXPECT_TRUE(Has(created, "\nstatus 0\ntovik:/home/tovik\ntovik /home/tovik\ntovik " + kProject +
                                 "/netst.log\nhas a crontab\n"))
        << r.out;
    const std::string kept = r.out.substr(r.out.find("==\n"));
    EXPECT_TRUE(Has(kept,
                    "kept the user tovik, whom the setup created (--remove --user takes "
                    "it away)\n"))
        << r.out;
    EXPECT_TRUE(Has(kept, "the user stays\n")) << r.out;
    const std::size_t second = r.out.find("==\n", r.out.find("==\n") + 3);
    const std::string removed = r.out.substr(second, r.out.rfind("==\n") - second);
    EXPECT_TRUE(Has(removed, "removed the rest of the crontab of tovik, who goes\n")) << r.out;
    EXPECT_TRUE(Has(removed, "removed the user tovik")) << r.out;
    EXPECT_FALSE(Has(removed, "a crontab stays")) << r.out;
    EXPECT_TRUE(Has(removed, "gave /home/tovik to root: no later account of uid ")) << r.out;
    EXPECT_TRUE(Has(removed, "gave " + kWeb + " to root: no later account of uid ")) << r.out;
    EXPECT_TRUE(Has(removed, "left " + kProject + ": the logs and the template are root's\n"))
        << r.out;
    EXPECT_TRUE(Has(removed, "the user is gone\nthe log stays\n")) << r.out;
    EXPECT_TRUE(
        r.out.ends_with("==\nend\nmachine-setup: /home/tovik is owned by root: it must "
                        "belong to the project's user; create tovik and give it the "
                        "folder with\nno crontab\n"))
        << r.out;
}

// Fake package tools in the namespace: dpkg-query finds every package but
// those listed in /tmp/missing, apt-get records what it is asked, and
// installing cron brings back the crontab command that was hidden.
const std::string kFakePackages = R"SH(
cat >/usr/local/dpkg-query <<'EOF'
#!/bin/sh
for p; do :; done
grep -qx "$p" /tmp/missing && exit 1
printf 'install ok installed'
EOF
cat >/usr/local/apt-get <<'EOF'
#!/bin/sh
echo "apt-get $*" >>/tmp/apt.log
case " $* " in *" cron "*) umount /usr/bin/crontab ;; esac
EOF
printf '#!/bin/sh\necho "crontab: command not found" >&2; exit 127\n' >/usr/local/no-crontab
chmod 755 /usr/local/dpkg-query /usr/local/apt-get /usr/local/no-crontab
mount --bind /usr/local/dpkg-query /usr/bin/dpkg-query
mount --bind /usr/local/apt-get /usr/bin/apt-get
)SH";

TEST_F(Setup, InstallsCronWhereItIsMissingAndThenTheCrontab) {
    sandbox::RunResult r = On({}, kFakePackages +
                                      "echo cron >/tmp/missing; "
                                      "mount --bind /usr/local/no-crontab /usr/bin/crontab; "
                                      "$SETUP 2>&1; echo status $?; cat /tmp/apt.log; "
                                      "crontab -l -u tovik | grep -c netsampler");
    ASSERT_RAN(r);
    EXPECT_TRUE(Has(r.out, "Installing: cron\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "installed the shipped crontab for tovik\n")) << r.out;
    EXPECT_TRUE(Has(r.out,
                    "\nstatus 0\napt-get update\n"
                    "apt-get install -y --no-install-recommends cron\n1\n"))
        << r.out;
}

TEST_F(Setup, LeavesTheScheduleToTheSystemdUnitsWhereTheyAreInstalled) {
    sandbox::RunResult r =
        On({},
           "cp /usr/local/share/doc/moxbrel/examples/systemd/moxbrel-netsampler.* "
           "/etc/systemd/system/; $SETUP 2>&1; echo status $?; crontab -l -u tovik "
           ">/dev/null 2>&1 || echo no crontab");
    ASSERT_RAN(r);
    EXPECT_TRUE(Has(r.out,
                    "no crontab installed: the systemd units of the panel run the "
                    "schedule\n"))
        << r.out;
    EXPECT_TRUE(r.out.ends_with("\nstatus 0\nno crontab\n")) << r.out;
}

// The exporter's root line, and on the systemd route its timer, start it 30
// seconds into the minute, after the samplers of that minute, so the file
// holds that minute's readings rather than the minute before.
TEST_F(Setup, StartsTheExporterHalfAMinuteAfterTheSamples) {
    const std::string units =
        "cp /usr/local/share/doc/moxbrel/examples/systemd/"
        "moxbrel-netsampler.* /etc/systemd/system/; ";
    const struct {
        const char* what;
        std::string before, schedule;
    } cases[] = {
        {"cron", "",
         "/etc/cron.d/moxbrel:* * * * * root sleep 30; test -x /usr/local/bin/mxexport && "
         "/usr/local/bin/mxexport -o /var/lib/prometheus/node-exporter/moxbrel.prom\n"},
        {"systemd", units,
         "/etc/systemd/system/moxbrel-mxexport.timer:OnCalendar=*-*-* *:*:30\n"
         "/etc/systemd/system/moxbrel-netsampler.timer:OnCalendar=*-*-* *:*:00\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sandbox::RunResult r =
            On({}, kFakePackages + ": >/tmp/missing; mkdir -p /var/lib/prometheus/node-exporter; " +
                       c.before +
                       "$SETUP >/dev/null 2>&1; echo status $?; grep -H '^[^#]*mxexport' "
                       "/etc/cron.d/moxbrel 2>/dev/null; grep -H '^OnCalendar' "
                       "/etc/systemd/system/moxbrel-*.timer 2>/dev/null; echo end");
        ASSERT_RAN(r);
        EXPECT_EQ(r.out, "status 0\n" + c.schedule + "end\n");
    }
}

TEST_F(Setup, SaysWhenNoMailTransferAgentWouldDeliverCronsMail) {
    const struct {
        const char* what;
        const char* script;
        bool note;
    } cases[] = {
        // A mail transfer agent on the machine is hidden under /dev/null.
        {"none", "[ ! -e /usr/sbin/sendmail ] || mount --bind /dev/null /usr/sbin/sendmail; ",
         true},
        {"one",
         "[ -e /usr/sbin/sendmail ] || { printf '#!/bin/sh\\n' >/usr/sbin/sendmail; "
         "chmod 755 /usr/sbin/sendmail; }; ",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sandbox::RunResult r = On({}, std::string(c.script) + "$SETUP 2>&1");
        ASSERT_RAN(r);
        EXPECT_EQ(Has(r.out, "note: no mail transfer agent is installed"), c.note) << r.out;
        EXPECT_EQ(Has(r.out, "apt-get install exim4-daemon-light"), c.note) << r.out;
    }
}

// Root-owned files at each of the panel's names, as root runs of the
// programs leave them, one that only root can read among them, and one of
// another user's.
const std::string kLeftovers = R"SH(
install -d -o 4242 -g 4243 ${P%/*} $P $P/data /var/www/htdocs $W
chown 0:0 /var/www/htdocs
printf '1797940000 5 6\n' >$P/netst.log; chmod 600 $P/netst.log
printf '1797940000 40 30 35\n' >$P/tempst.log
printf 'mine ###(TEMPERATURE1)\n' >$P/data/index.htm
printf 'days = utc\n' >$P/data/panel.conf
for f in index.htm totals.htm net1.png net2.png temp.png net1.bmp net2.bmp temp.bmp; do
    printf 'old %s\n' $f >$W/$f
done
chmod 600 $W/$ROOTONLY
chown 4244:4244 $W/$OTHERS
)SH";

TEST_F(Setup, MendsWhatRootRunsLeftAndTheUsersSamplesResume) {
    const std::set<std::string> cycled = CrontabPictures();
    ASSERT_EQ(cycled.size(), 4u) << "the crontab's pictures and nettotals' page";
    // Of the names the cycle does not write: one only root can read, one of eve's.
    std::vector<std::string> untouched;
    for (const char* f : {"net1.bmp", "net2.bmp", "temp.bmp", "net1.png", "net2.png", "temp.png"})
        if (!cycled.contains(f)) untouched.push_back(f);
    ASSERT_GE(untouched.size(), 2u);
    const std::string root_only = untouched[0], others = untouched[1];
    const std::string names =
        "$P/netst.log $P/tempst.log $P/data/index.htm $P/data/panel.conf $W/index.htm "
        "$W/totals.htm $W/net1.png $W/net2.png $W/temp.png $W/net1.bmp $W/net2.bmp "
        "$W/temp.bmp";
    sandbox::RunResult r =
        On({.readings = true},
           "ROOTONLY=" + root_only + " OTHERS=" + others + "\n" + kLeftovers +
               "$SETUP >/tmp/first 2>&1; echo status $?; cat /tmp/first; echo ==; stat -c '%U %a "
               "%n' " +
               names +
               "; for f in $P/*.log; do echo \"== $f\"; cat $f; done; echo == page; cat "
               "$W/index.htm; for f in $W/*; do echo \"== $f\"; head -c 20 $f; echo; done; "
               "echo == second; $SETUP >/tmp/second 2>&1; grep -e mended -e removed "
               "/tmp/second; stat -c '%U %a %n' " +
               names);
    ASSERT_RAN(r);
    const std::string first = r.out.substr(0, r.out.find("== second"));
    EXPECT_TRUE(first.starts_with("status 0\n")) << r.out;
    // Each root-owned file became the user's, where it was, its mode kept.
    for (const std::string& f : {kProject + "/netst.log", kProject + "/tempst.log",
                                 kProject + "/data/index.htm", kProject + "/data/panel.conf",
                                 kWeb + "/index.htm"})
        EXPECT_TRUE(Has(first, "mended " + f + ": it was root's")) << f << r.out;
    for (const char* f :
         {"totals.htm", "net1.png", "net2.png", "temp.png", "net1.bmp", "net2.bmp", "temp.bmp"}) {
        const std::string path = kWeb + "/" + f;
        if (f == others) {
            EXPECT_TRUE(Has(first, "left " + path + ": it belongs to eve (uid 4244), not to tovik"))
                << r.out;
            EXPECT_TRUE(Has(first, "\neve 644 " + path + "\n")) << r.out;
        } else {
            EXPECT_TRUE(Has(first, "mended " + path + ": it was root's")) << f << r.out;
            const char* mode = f == root_only ? "600" : "644";
            EXPECT_TRUE(Has(first, std::string("\ntovik ") + mode + " " + path + "\n")) << r.out;
        }
        // Content kept where the cycle does not write; the cycle's own are new.
        if (!cycled.contains(f))
            EXPECT_TRUE(Has(first, "== " + path + "\nold " + f + "\n")) << f << r.out;
        else
            EXPECT_FALSE(Has(first, "== " + path + "\nold ")) << f << r.out;
    }
    EXPECT_TRUE(Has(first, "\ntovik 600 " + kProject + "/netst.log\n")) << r.out;
    EXPECT_TRUE(Has(first, "\ntovik 644 " + kProject + "/data/index.htm\n")) << r.out;
    // The samples resume after the kept ones, with the real readings; the
    // page comes from the kept template.
    EXPECT_TRUE(std::regex_search(
        first, std::regex("== " + kProject +
                          "/netst.log\n1797940000 5 6\n[0-9]{10} -1 -1\n[0-9]{10} 0 0\n==")))
        << r.out;
    EXPECT_TRUE(std::regex_search(
        first,
        std::regex("== " + kProject + "/tempst.log\n1797940000 40 30 35\n[0-9]{10} 47 31 39\n")))
        << r.out;
    EXPECT_TRUE(Has(first, "== page\nmine 47\n")) << r.out;
    // A second run mends nothing and changes no owner.
    const std::string second = r.out.substr(r.out.find("== second\n") + 10);
    EXPECT_FALSE(Has(second, "mended")) << r.out;
    EXPECT_FALSE(Has(second, "removed")) << r.out;
    EXPECT_TRUE(Has(first, second)) << r.out;
}

// An older netsampler logged the counters modulo 2^31: the first whole
// counter may lie multiples of 2 GiB above the last. One link-down line
// after a last line of such counters, once, so the jump is drawn as a
// redial; none after a counter past 2^31 or a line still being written.
TEST_F(Setup, AppendsOneLinkDownLineAfterCountersLoggedModulo2GiB) {
    const struct {
        const char* log;
        const char* after;  // the log after the setup's first run, before the cycle's line
    } cases[] = {
        {"1797940000 5 6\n", "1797940000 5 6\n[0-9]{10} -1 -1\n"},
        {"1797940000 2147483647 0\n", "1797940000 2147483647 0\n[0-9]{10} -1 -1\n"},
        {"1797940000 2147483648 6\n", "1797940000 2147483648 6\n"},
        {"1797940000 -1 -1\n", "1797940000 -1 -1\n"},
        // The sampler ends the torn line before its own.
        {"1797940000 5 6\n1797940060 5", "1797940000 5 6\n1797940060 5[^\n]*\n"},
    };
    for (const auto& c : cases) {
        sandbox::RunResult r =
            On({.readings = true},
               "mkdir -p $P/data; printf '" + std::string(c.log) +
                   "' >$P/netst.log; chown -R 4242:4243 /home/tovik/develop; "
                   "$SETUP >/tmp/first 2>&1; echo status $?; cat $P/netst.log; echo ==; "
                   "$SETUP >/tmp/second 2>&1; grep -c appended /tmp/second; cat $P/netst.log");
        ASSERT_RAN(r);
        const std::string first = r.out.substr(0, r.out.find("==\n"));
        EXPECT_TRUE(std::regex_search(
            first, std::regex("^status 0\n" + std::string(c.after) + "[0-9]{10} 0 0\n")))
            << c.log << "\n" << r.out;
        // A second run appends no such line, only its cycle's sample.
        const std::string second = r.out.substr(first.size() + 3);
        const std::string before = "0\n" + first.substr(std::string("status 0\n").size());
        EXPECT_TRUE(second.starts_with(before) &&
                    std::regex_match(second.substr(before.size()), std::regex("[0-9]{10} 0 0\n")))
            << c.log << "\n"
            << r.out;
    }
}

TEST_F(Setup, NeverMendsOrReadsThroughALinkAtAPanelName) {
    sandbox::RunResult r =
        On({},
           "install -d -o 4242 -g 4243 ${P%/*} $P $P/data /var/www/htdocs $W; "
           "chown 0:0 /var/www/htdocs; printf 'SECRET\\n' >/etc/moxbrel-secret; "
           "chmod 600 /etc/moxbrel-secret; for f in $P/netst.log $P/data/index.htm "
           "$W/net1.bmp $W/net1.png $W/index.htm; do ln -s /etc/moxbrel-secret $f; "
           "chown -h 4242:4243 $f; done; ln -s /etc/moxbrel-secret $P/tempst.log; "
           "$SETUP 2>&1; echo status $?; stat -c '%U %a %s %n' /etc/moxbrel-secret; "
           "cat /etc/moxbrel-secret; ls -l $P/netst.log $P/tempst.log $P/data/index.htm | "
           "grep -c -- '-> /etc/moxbrel-secret'; grep -rl SECRET /home /var/www /tmp; "
           "echo end");
    ASSERT_RAN(r);
    EXPECT_FALSE(Has(r.out, "mended")) << r.out;
    EXPECT_TRUE(Has(r.out, "\nroot 600 7 /etc/moxbrel-secret\nSECRET\n3\nend\n")) << r.out;

    // A link on the way to a root-owned log only root can read: root hands
    // over nothing it reached through the user's link, and the log stays.
    r = On({},
           "install -d -o 4242 -g 4243 /home/tovik/elsewhere /home/tovik/elsewhere/moxbrel "
           "/home/tovik/elsewhere/moxbrel/data; ln -s elsewhere /home/tovik/develop; "
           "printf '1797940000 5 6\\n' >$P/netst.log; chmod 600 $P/netst.log; "
           "$SETUP 2>&1; echo status $?; stat -c '%U %a %n' "
           "/home/tovik/elsewhere/moxbrel/netst.log; head -n 1 $P/netst.log");
    EXPECT_TRUE(Has(r.out, "left " + kProject +
                               "/netst.log: root's, but its folder is reached "
                               "through a link"))
        << r.out;
    EXPECT_TRUE(Has(r.out, "\nroot 600 /home/tovik/elsewhere/moxbrel/netst.log\n1797940000 5 6\n"))
        << r.out;
}

// Another name of a root-only file at a panel's name (a hard link, which
// the user may make where fs.protected_hardlinks is 0), there from the
// start or swapped in by name right after the setup looked at the file
// there: root hands over nothing but the file it checked, and the user never
// gets the root-only file's bytes.
TEST_F(Setup, NeverHandsOverAFileSwappedInAfterTheCheck) {
    // Stands in for stat: right after root's first look at the log, the log
    // is replaced by a hard link to the root-only file (in /home: a hard
    // link stays on one file system).
    const std::string swap = R"SH(
mkdir /usr/local/real; cp /usr/bin/stat /usr/local/real/
cat >/usr/local/swap <<'EOF'
#!/bin/sh
/usr/local/real/stat "$@"
status=$?
if [ "$(id -u)" -eq 0 ] && [ ! -e /tmp/swapped ]; then
    for a; do
        case $a in
        */netst.log) : >/tmp/swapped; rm -f "$a"; ln /home/moxbrel-secret "$a" ;;
        esac
    done
fi
exit $status
EOF
chmod 755 /usr/local/swap; mount --bind /usr/local/swap /usr/bin/stat
)SH";
    sandbox::RunResult r =
        On({},
           "install -d -o 4242 -g 4243 ${P%/*} $P $P/data; "
           // As long as the log, so that no size tells them apart.
           "printf 'SECRET 1234567\\n' >/home/moxbrel-secret; chmod 600 /home/moxbrel-secret; "
           "printf '1797940000 5 6\\n' >$P/netst.log; chmod 600 $P/netst.log; "
           "ln /home/moxbrel-secret $P/tempst.log; " +
               swap +
               "$SETUP 2>&1; echo status $?; test -e /tmp/swapped && echo swapped; "
               "find /home /var/www /tmp -user tovik -type f -exec grep -l SECRET {} +; "
               "stat -c '%U %a %h %n' $P/netst.log $P/tempst.log; echo end");
    ASSERT_RAN(r);
    EXPECT_FALSE(Has(r.out, "mended")) << r.out;
    EXPECT_TRUE(Has(r.out, "left " + kProject +
                               "/netst.log: it changed while it was checked; "
                               "run me again\n"))
        << r.out;
    EXPECT_TRUE(Has(r.out, "left " + kProject + "/tempst.log: root's, with 3 names")) << r.out;
    EXPECT_TRUE(Has(r.out, "\nswapped\nroot 600 3 " + kProject + "/netst.log\nroot 600 3 " +
                               kProject + "/tempst.log\nend\n"))
        << r.out;
}

// Files at the panel's names that every user may write (the first runs
// made them under umask 000): a root run's is mended without o+w, its group
// bits kept; the user's own loses o+w and keeps the rest.
TEST_F(Setup, LeavesNoPanelFileWritableByOtherUsers) {
    sandbox::RunResult r =
        On({},
           "install -d -o 4242 -g 4243 ${P%/*} $P $P/data /var/www/htdocs $W; "
           "chown 0:0 /var/www/htdocs; printf '1797940000 5 6\\n' >$P/netst.log; "
           "printf '1797940000 40 30 35\\n' >$P/tempst.log; echo old >$W/net1.bmp; "
           "chown 4242:4243 $P/tempst.log $W/net1.bmp; chmod 666 $P/netst.log "
           "$P/tempst.log; chmod 646 $W/net1.bmp; $SETUP 2>&1; echo status $?; "
           "stat -c '%U %a %n' $P/netst.log $P/tempst.log $W/net1.bmp; head -n 1 "
           "$P/netst.log $P/tempst.log");
    ASSERT_RAN(r);
    EXPECT_TRUE(Has(r.out, "mended " + kProject + "/netst.log: it was root's")) << r.out;
    for (const std::string& f : {kProject + "/tempst.log", kWeb + "/net1.bmp"})
        EXPECT_TRUE(
            Has(r.out, "made " + f + " writable by tovik only (it was writable by every user)\n"))
            << f << r.out;
    EXPECT_TRUE(Has(r.out, "\nstatus 0\ntovik 664 " + kProject + "/netst.log\ntovik 664 " +
                               kProject + "/tempst.log\ntovik 644 " + kWeb + "/net1.bmp\n"))
        << r.out;
    EXPECT_TRUE(Has(r.out, "\n1797940000 5 6\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "\n1797940000 40 30 35\n")) << r.out;
}

// Stands in for a tool that the user's steps run (bound over it in the
// namespace), and looks as another process of the user's would at every
// process of the user's from itself up: its session, its controlling
// terminal and where each of its descriptors leads. Then it runs the tool.
const std::string kSpy = R"SH(
mkdir /usr/local/real
cat >/usr/local/spy <<'EOF'
#!/bin/sh
me=$(id -u)
[ "$me" -eq 0 ] || (
    pid=$$
    while [ "$(stat -c %u /proc/$pid)" = "$me" ]; do
        set -- $(sed 's/^.*) //' /proc/$pid/stat)
        line="${0##*/} user pid=$pid sid=$4 tty=$5"
        for fd in /proc/$pid/fd/*; do line="$line ${fd##*/}:$(readlink $fd)"; done
        echo "$line" >>/tmp/spy.log
        pid=$2
    done
    set -- $(sed 's/^.*) //' /proc/$pid/stat)
    echo "${0##*/} root sid=$4" >>/tmp/spy.log
)
exec /usr/local/real/${0##*/} "$@"
EOF
chmod 755 /usr/local/spy
for tool in mktemp ps; do
    cp /usr/bin/$tool /usr/local/real/
    mount --bind /usr/local/spy /usr/bin/$tool
done
)SH";

TEST_F(Setup, NoStepOfTheUsersHoldsRootsTerminal) {
    MOXBREL_NEED(fs::exists("/usr/bin/script"), "script (bsdutils) is not installed");
    MOXBREL_NEED(fs::exists("/usr/bin/ps"), "ps (procps) is not installed");
    // The setup runs on a terminal of its own, as from root's shell, which
    // left two more descriptors on it open, one past 9.
    sandbox::RunResult r = On({}, kSpy +
                                      "script -qec \"bash -c 'exec 7<>/dev/tty 12<>/dev/tty; exec "
                                      "$SETUP'\" /dev/null >/tmp/out 2>&1 "
                                      "</dev/null; echo status $?; cat /tmp/spy.log");
    ASSERT_RAN(r);
    ASSERT_TRUE(r.out.starts_with("status 0\n")) << r.out;
    std::istringstream lines(r.out.substr(9));
    std::map<std::string, std::string> root_session;        // by tool
    std::vector<std::pair<std::string, std::string>> seen;  // tool, line
    for (std::string line; std::getline(lines, line);) {
        std::string tool = line.substr(0, line.find(' '));
        if (Has(line, " root sid="))
            root_session[tool] = line.substr(line.find("sid=") + 4);
        else
            seen.emplace_back(tool, line);
    }
    // The in-home step (its template copy) and the cycle (statuspage's ps).
    ASSERT_TRUE(root_session.contains("mktemp")) << r.out;
    ASSERT_TRUE(root_session.contains("ps")) << r.out;
    // Each step leads a session of its own: one of its processes is the leader.
    for (const char* tool : {"mktemp", "ps"}) {
        bool leader = false;
        for (const auto& [t, line] : seen) {
            std::smatch m;
            if (t == tool && std::regex_search(line, m, std::regex(" pid=([0-9]+) sid=([0-9]+) ")))
                leader = leader || m[1] == m[2];
        }
        EXPECT_TRUE(leader) << tool << ": no session of its own\n" << r.out;
    }
    for (const auto& [tool, line] : seen) {
        EXPECT_TRUE(Has(line, " tty=0 ")) << "a controlling terminal: " << line;
        EXPECT_FALSE(Has(line, "/dev/pts/") || Has(line, "/dev/tty") || Has(line, "/dev/console"))
            << "a descriptor on a terminal: " << line;
        EXPECT_FALSE(Has(line, "sid=" + root_session[tool] + " ")) << "root's session: " << line;
    }
}

// Stands in for any process of the user's that writes into a step's output
// and error output (through /proc/<step>/fd/1 and 2): bound over chmod,
// which the template step runs as the user with the step's descriptors.
const std::string kLoud = R"SH(
mkdir -p /usr/local/real
cp /usr/bin/chmod /usr/local/real/
cat >/usr/local/loud <<'EOF'
#!/bin/sh
if [ "$(id -u)" -ne 0 ]; then
    printf '\033]0;owned\007\033[2J\302\233H\233Hroot# +45.0\302\260C\n'
    printf 'complaint \302\233 on stderr\n' >&2
    [ "$(readlink /proc/$$/fd/1)" = "$(readlink /proc/$$/fd/2)" ] && echo "one pipe"
fi
exec /usr/local/real/chmod "$@"
EOF
/usr/local/real/chmod 755 /usr/local/loud
mount --bind /usr/local/loud /usr/bin/chmod
)SH";

TEST_F(Setup, ShowsWhatAStepOfTheUsersPrintsWithNoControlInIt) {
    sandbox::RunResult r = On({}, kLoud + "$SETUP 2>&1; echo status $?");
    ASSERT_RAN(r);
    EXPECT_TRUE(Has(r.out,
                    "\n?]0;owned??[2J?H?Hroot# +45.0\xc2\xb0"
                    "C\n"))
        << r.out;
    EXPECT_TRUE(Has(r.out, "\ncomplaint ? on stderr\n")) << "the step's error output is lost\n"
                                                         << r.out;
    EXPECT_TRUE(Has(r.out, "\none pipe\n")) << r.out;
    for (char control : {'\x1b', '\x07', '\x9b'})
        EXPECT_EQ(r.out.find(control), std::string::npos) << int(control) << r.out;
    EXPECT_TRUE(r.out.ends_with("\nstatus 0\n")) << r.out;
}

// Stands in for a tool (bound over it in the namespace) and fails, as the
// user only, in the one step of the user's that /tmp/fail names ("<tool>
// <step>"): the step is the one whose shell ("sh -c <steps> sh <step> ...")
// is the tool's parent, or that parent's parent.
const std::string kFailing = R"SH(
mkdir -p /usr/local/real
cat >/usr/local/failing <<'EOF'
#!/bin/sh
tool=${0##*/}
if [ "$(id -u)" -ne 0 ] && read -r t s </tmp/fail && [ "$t" = "$tool" ]; then
    step=$(perl -e 'for (my ($p, $i) = ($ARGV[0], 0); $i < 3; $i++) {
        open(my $f, "<", "/proc/$p/cmdline") or last; local $/; my @a = split /\0/, <$f>;
        if (@a > 4 && $a[1] eq "-c" && $a[2] =~ /^# The steps of machine-setup\.sh /) { print $a[4]; last }
        open($f, "<", "/proc/$p/stat") or last; (<$f> =~ /\) \S+ (\d+)/) or last; $p = $1 }' $PPID)
    if [ "$step" = "$s" ]; then
        echo "$tool: fails on purpose" >&2
        exit 7
    fi
fi
exec /usr/local/real/$tool "$@"
EOF
chmod 755 /usr/local/failing
stand_in() {
    cp "$1" /usr/local/real/
    mount --bind /usr/local/failing "$1"
}
)SH";

// Each step that runs as the user, made to fail in turn: the setup names on
// standard error the step, the user, its status and what to do, and ends
// with status 1; a step the rest of the setup needs (folders, template) ends
// it there, any other only after the rest is done.
TEST_F(Setup, SaysOfEveryFailedStepOfTheUsersWhatFailedAndWhatToDo) {
    const std::string exporter = "/var/lib/prometheus/node-exporter";
    const struct {
        const char* step;
        std::string before;  // the machine, and the stand-in that fails
        std::string advice;  // what the setup says to do
        int status;          // the step's
        bool goes_on;        // the rest of the setup runs
    } cases[] = {
        {"folders", "stand_in /usr/bin/mkdir; echo 'mkdir folders' >/tmp/fail; ",
         "the project folder " + kProject + " and its data/ must be tovik's to write; ", 3, false},
        {"template", "stand_in /usr/bin/mktemp; echo 'mktemp template' >/tmp/fail; ",
         "the page has no template (" + kProject + "/data/index.htm); ", 7, false},
        {"mend",
         "install -d -o 4242 -g 4243 ${P%/*} $P; echo '1797940000 5 6' >$P/netst.log; "
         "stand_in /usr/bin/mktemp; echo 'mktemp mend' >/tmp/fail; ",
         kProject + "/netst.log stays root's, and tovik's runs cannot write it; ", 7, true},
        {"unshared",
         "install -d -o 4242 -g 4243 ${P%/*} $P; echo '1797940000 5 6' >$P/netst.log; "
         "chown 4242:4243 $P/netst.log; chmod 666 $P/netst.log; "
         "stand_in /usr/bin/chmod; echo 'chmod unshared' >/tmp/fail; ",
         kProject +
             "/netst.log stays writable by every user; make it tovik's alone with\n"
             "    setsid -w runuser -u tovik -- chmod o-w " +
             kProject + "/netst.log </dev/null 2>&1 | cat\n",
         7, true},
        {"oldnames",
         "install -d -o 4242 -g 4243 ${P%/*} $P $P/data; "
         "echo '<img src=\"net1.bmp\">' >$P/data/index.htm; chown 4242:4243 $P/data/index.htm; "
         "stand_in /usr/bin/cat; echo 'cat oldnames' >/tmp/fail; ",
         "the template " + kProject +
             "/data/index.htm could not be checked for the older .bmp "
             "pictures; ",
         7, true},
        {"promgone",
         kFakePackages + ": >/tmp/missing; install -d -o 4242 -g 4243 " + exporter +
             "/moxbrel; touch " + exporter +
             "/moxbrel/moxbrel.prom; stand_in /usr/bin/rm; echo 'rm promgone' >/tmp/fail; ",
         exporter + "/moxbrel/moxbrel.prom stays; ", 7, true},
        {"cycle", "stand_in /usr/local/bin/statuspage; echo 'statuspage cycle' >/tmp/fail; ",
         "a command of the schedule failed (named above), and the schedule will run it again; "
         "mend what it says (README, \"Everything shows -1\"), then run me again\n",
         1, true},
        {"samples", "stand_in /usr/bin/cat; echo 'cat samples' >/tmp/fail; ",
         "the first samples could not be checked; ", 7, true},
    };
    const std::string again = "mend what the lines above name, then run me again\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        sandbox::RunResult r =
            On({}, kFailing + c.before +
                       "$SETUP >/tmp/out 2>/tmp/err; echo status $?; cat /tmp/err; echo ==; "
                       "cat /tmp/out; crontab -l -u tovik >/dev/null 2>&1 && echo crontab");
        ASSERT_RAN(r);
        std::string advice = c.advice.ends_with("\n") ? c.advice : c.advice + again;
        EXPECT_TRUE(r.out.starts_with("status 1\n")) << r.out;
        const std::string said = "machine-setup: the step " + std::string(c.step) +
                                 ", run as tovik, failed with status " + std::to_string(c.status) +
                                 ": " + advice;
        const std::string err = r.out.substr(0, r.out.find("==\n"));
        EXPECT_TRUE(Has(err, said)) << said << r.out;
        EXPECT_EQ(Has(err, " step(s) failed (named above); the rest is set up\n"), c.goes_on)
            << r.out;
        EXPECT_EQ(r.out.ends_with("\ncrontab\n"), c.goes_on) << r.out;
        EXPECT_FALSE(Has(err, "stopped with status")) << r.out;
    }
}

// A project folder left by a mkdir -p as root, or the develop/ folder above
// it: the setup names it and the command that mends it, which, run as
// printed, lets the setup through.
TEST_F(Setup, NamesTheFolderRootLeftOnTheWayToTheProject) {
    for (const char* root : {"/home/tovik/develop/moxbrel", "/home/tovik/develop"}) {
        SCOPED_TRACE(root);
        sandbox::RunResult r =
            On({}, "mkdir -p " + std::string(root) +
                       "; $SETUP >/tmp/out 2>&1; echo status $?; cat /tmp/out; "
                       "command=$(sed -n 's/.*: as root, //p' /tmp/out); echo \"command: "
                       "$command\"; $command && $SETUP >/dev/null 2>&1; echo status $?");
        ASSERT_RAN(r);
        EXPECT_TRUE(r.out.starts_with("status 1\n")) << r.out;
        EXPECT_TRUE(Has(r.out, std::string("machine-setup: ") + root +
                                   " is not writable by its user: as root, chown tovik:tovik " +
                                   root + "\n"))
            << r.out;
        EXPECT_TRUE(Has(r.out,
                        "machine-setup: the step folders, run as tovik, failed with status "
                        "3: "))
            << r.out;
        EXPECT_TRUE(
            r.out.ends_with("\ncommand: chown tovik:tovik " + std::string(root) + "\nstatus 0\n"))
            << r.out;
    }
}

// A command of root's side that fails under set -e (here crontab, as on a
// full /var/spool) ends the setup with its own status and a line that says
// it stopped there.
TEST_F(Setup, SaysItStoppedWhereACommandOfItsOwnFailed) {
    sandbox::RunResult r = On(
        {},
        "printf '#!/bin/sh\\n[ \"$3\" != - ] || exit 4\\nexec /usr/local/real/crontab \"$@\"\\n' "
        ">/usr/local/crontab; chmod 755 /usr/local/crontab; mkdir -p /usr/local/real; "
        "cp /usr/bin/crontab /usr/local/real/; mount --bind /usr/local/crontab "
        "/usr/bin/crontab; $SETUP 2>&1 >/dev/null; echo status $?");
    ASSERT_RAN(r);
    EXPECT_EQ(r.out,
              "machine-setup: stopped with status 4 at the failure above; mend it, then run me "
              "again\nstatus 4\n");
}

TEST_F(Setup, SetsItsOwnUmask) {
    sandbox::RunResult r =
        On({},
           "umask 000; $SETUP >/dev/null 2>&1; echo status $?; umask 022; find /home /var/www "
           "/etc/sensors.d /usr/local/bin /var/lib/moxbrel /var/lib/prometheus/node-exporter "
           "/var/spool/cron/crontabs/tovik ! -type l -perm /022 -printf '%M %p\\n' 2>&1; "
           "echo end");
    ASSERT_RAN(r);
    EXPECT_EQ(r.out, "status 0\nend\n");
}

TEST_F(Setup, RemoveTakesAwayWhatItPlacedAndKeepsWhatChangedSince) {
    const std::string placed = "/usr/local/bin/sensors /etc/sensors.d/moxbrel.conf";
    // A crontab the user changed loses the panel's lines (the shipped ones
    // and one the user added for the exporter) and keeps the user's own,
    // with the shipped PATH that they may need, but not W, which none names.
    const std::string exporter_line =
        "echo '* * * * * mxexport -o /var/lib/prometheus/node-exporter/moxbrel/moxbrel.prom' ";
    const struct {
        const char* what;
        std::string change;
        std::vector<std::string> removed, kept;
        std::string crontab;  // what is left of the user's crontab
    } cases[] = {
        {"as placed",
         "",
         {"removed /usr/local/bin/sensors", "removed /etc/sensors.d/moxbrel.conf",
          "removed the crontab of tovik"},
         {},
         ""},
        {"the exporter's line added to the crontab",
         "{ crontab -l -u tovik; " + exporter_line + "; } | crontab -u tovik -; ",
         {"removed /usr/local/bin/sensors", "removed /etc/sensors.d/moxbrel.conf",
          "removed the crontab of tovik: it held nothing but the panel's lines"},
         {},
         ""},
        {"the label file and the crontab changed",
         "echo '# mine' >>/etc/sensors.d/moxbrel.conf; { crontab -l -u tovik; " + exporter_line +
             "; echo '0 3 * * * backup'; echo '# mine'; } | crontab -u tovik -; ",
         {"removed /usr/local/bin/sensors",
          "took the panel's lines out of the crontab of tovik; its other lines stay:"},
         {"kept /etc/sensors.d/moxbrel.conf: changed since the setup placed it"},
         "MAILTO=root\nPATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin\n0 3 * * * backup\n# mine\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sandbox::RunResult r =
            On({}, "$SETUP >/dev/null 2>&1; " + c.change +
                       "$SETUP --remove 2>&1; echo status $?; ls " + placed +
                       " 2>/dev/null; test -s "
                       "$P/netst.log && test -s $W/index.htm && test -s $W/totals.htm && "
                       "test -s $P/data/panel.conf && echo logs, pages and settings stay; echo ==; "
                       "crontab -l -u tovik 2>/dev/null; echo ==; "
                       "$SETUP --remove 2>&1; ls -A /var/lib/moxbrel 2>&1");
        ASSERT_RAN(r);
        const std::size_t first = r.out.find("==\n"), second = r.out.find("==\n", first + 3);
        ASSERT_NE(second, std::string::npos) << r.out;
        const std::string once = r.out.substr(0, first);
        const std::string crontab = r.out.substr(first + 3, second - first - 3);
        const std::string twice = r.out.substr(second);
        for (const std::string& line : c.removed)
            EXPECT_TRUE(Has(once, line + "\n")) << line << r.out;
        for (const std::string& line : c.kept)
            EXPECT_TRUE(Has(once, line)) << line << r.out;
        EXPECT_EQ(crontab, c.crontab) << r.out;
        EXPECT_TRUE(Has(once, "left " + kProject + ": the logs and the template are tovik's\n"))
            << r.out;
        EXPECT_TRUE(Has(once, "\nstatus 0\n")) << r.out;
        EXPECT_TRUE(Has(once, "logs, pages and settings stay\n")) << r.out;
        if (c.kept.empty()) {
            // The record goes last of all.
            EXPECT_TRUE(once.ends_with("\nleft " + kWeb +
                                       ": the page and its pictures\nremoved "
                                       "/var/lib/moxbrel/placed, the setup's record\n"
                                       "status 0\nlogs, pages and settings stay\n"))
                << "all gone: " << r.out;
            EXPECT_TRUE(Has(twice, "Nothing to take away")) << r.out;
        } else {
            EXPECT_TRUE(Has(once, "\nstatus 0\n/etc/sensors.d/moxbrel.conf\n")) << r.out;
            EXPECT_TRUE(Has(twice, c.kept[0])) << r.out;
            EXPECT_TRUE(Has(twice, "\nplaced\n")) << r.out;
        }
    }
}

// The .deb of this build, installed with dpkg in the namespace and set up:
// its removal (dpkg -r) takes away what the setup placed, so no line of the
// schedule outlives the programs: the crontab goes, or loses the panel's
// lines, /etc/cron.d/moxbrel and the exporter's file go. An upgrade (the
// package installed again) keeps them all.
TEST_F(Setup, RemovingThePackageLeavesNoLineOfTheSchedule) {
    MOXBREL_NEED(fs::exists("/usr/bin/cpack"), "cpack (cmake) is not installed");
    MOXBREL_NEED(fs::exists("/usr/bin/dpkg-shlibdeps"),
                 "dpkg-shlibdeps (dpkg-dev) is not installed");
    const std::string debs = MOXBREL_BUILD_DIR "/setup-test-deb";
    fs::remove_all(debs);
    sandbox::RunResult pack = sandbox::Run(
        "/usr/bin/cpack",
        {{"-G", "DEB", "--config", MOXBREL_BUILD_DIR "/CPackConfig.cmake", "-B", debs}, ""});
    ASSERT_EQ(pack.status, 0) << pack.out;
    std::string deb;
    for (const auto& e : fs::directory_iterator(debs))
        if (e.path().extension() == ".deb") deb = e.path();
    ASSERT_FALSE(deb.empty()) << pack.out;
    const std::string built = deb;
    deb = "/var/tmp/" + fs::path(built).filename().string();
    const std::string panel =
        "grep -l -e netsampler -e mxexport /var/spool/cron/crontabs/* "
        "/etc/cron.d/* 2>/dev/null; ";
    const struct {
        const char* what;
        std::string change;   // after the setup
        std::string crontab;  // what is left of tovik's
    } cases[] = {
        {"the shipped crontab", "", ""},
        {"a crontab with a line of the user's",
         "{ crontab -l -u tovik; echo '0 3 * * * backup'; } | crontab -u tovik -; ",
         "MAILTO=root\nPATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin\n0 3 * * * backup\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sandbox::RunResult r =
            On({.prefix = "/usr", .installed = false, .carry = built},
               kFakePackages +
                   ": >/tmp/missing; mkdir -p /var/lib/prometheus/node-exporter; "
                   "D=/var/lib/prometheus/node-exporter/moxbrel.prom; "
                   "dpkg -i --no-triggers '" +
                   deb +
                   "' >/tmp/dpkg 2>&1 || cat /tmp/dpkg; "
                   "sh /usr/share/moxbrel/machine-setup.sh >/dev/null 2>&1; echo setup $?; " +
                   c.change + "dpkg -i --no-triggers '" + deb +
                   "' >/tmp/dpkg 2>&1 || cat /tmp/dpkg; " + panel +
                   "ls $D; echo ==; dpkg -r --no-triggers moxbrel 2>&1; echo removed $?; " + panel +
                   "ls /etc/cron.d/moxbrel $D /usr/bin/netsampler /var/lib/moxbrel 2>&1 | sed "
                   "'s/.*cannot access //'; "
                   "echo ==; crontab -l -u tovik 2>/dev/null");
        ASSERT_RAN(r);
        const std::size_t first = r.out.find("==\n"), second = r.out.find("==\n", first + 3);
        ASSERT_NE(second, std::string::npos) << r.out;
        EXPECT_EQ(r.out.substr(0, first),
                  "setup 0\n/var/spool/cron/crontabs/tovik\n/etc/cron.d/moxbrel\n"
                  "/var/lib/prometheus/node-exporter/moxbrel.prom\n")
            << "an upgrade took something away\n"
            << r.out;
        const std::string removed = r.out.substr(first + 3, second - first - 3);
        EXPECT_TRUE(
            Has(removed, "moxbrel: machine-setup.sh --remove takes away what the setup placed:\n"))
            << r.out;
        // The line that writes the exporter's file goes before the file.
        const std::size_t line = removed.find("removed /etc/cron.d/moxbrel\n");
        EXPECT_NE(line, std::string::npos) << r.out;
        EXPECT_GT(removed.find("removed /var/lib/prometheus/node-exporter/moxbrel.prom\n"), line)
            << r.out;
        EXPECT_TRUE(removed.ends_with(
            "\nremoved 0\n"
            "'/etc/cron.d/moxbrel': No such file or directory\n"
            "'/var/lib/prometheus/node-exporter/moxbrel.prom': No such file or directory\n"
            "'/usr/bin/netsampler': No such file or directory\n"
            "'/var/lib/moxbrel': No such file or directory\n"))
            << r.out;
        EXPECT_EQ(r.out.substr(second + 3), c.crontab) << r.out;
    }
    fs::remove_all(debs);
}

// The lines of a changed crontab that --remove keeps, and prints, are the
// user's: they reach root's terminal with no control in them.
TEST_F(Setup, RemoveShowsTheUsersCrontabLinesWithNoControlInThem) {
    sandbox::RunResult r =
        On({},
           "$SETUP >/dev/null 2>&1; { crontab -l -u tovik; "
           "printf '# \\033]0;owned\\007\\033[2J mine\\n'; } | crontab -u tovik -; "
           "$SETUP --remove 2>&1; echo status $?");
    ASSERT_RAN(r);
    EXPECT_TRUE(Has(r.out, "its other lines stay:\n    # ?]0;owned??[2J mine\n")) << r.out;
    for (char control : {'\x1b', '\x07'})
        EXPECT_EQ(r.out.find(control), std::string::npos) << int(control) << r.out;
    EXPECT_TRUE(r.out.ends_with("\nstatus 0\n")) << r.out;
}

TEST_F(Setup, FindsItsFilesUnderEitherInstallPrefixAndRunsACycle) {
    for (const char* prefix : {"/usr/local", "/usr"}) {
        SCOPED_TRACE(prefix);
        sandbox::RunResult r = On({.prefix = prefix, .readings = true},
                                  "$SETUP 2>&1; echo status $?; cat $P/netst.log $P/tempst.log; "
                                  "md5sum </usr/local/bin/sensors; ls $W");
        ASSERT_RAN(r);
        EXPECT_TRUE(Has(r.out, "placed /usr/local/bin/sensors\n")) << r.out;
        EXPECT_TRUE(
            std::regex_search(r.out, std::regex("\nstatus 0\n[0-9]{10} 0 0\n[0-9]{10} 47 31 39\n")))
            << r.out;
        sandbox::RunResult sum =
            sandbox::Run("/usr/bin/md5sum", {{kSource + "/contrib/sensors-wrapper"}, ""});
        EXPECT_TRUE(Has(r.out, sum.out.substr(0, 32))) << r.out;
        for (const std::string& picture : CrontabPictures())
            EXPECT_TRUE(Has(r.out, "\n" + picture + "\n")) << picture << r.out;
        EXPECT_FALSE(Has(r.out, ".new\n")) << r.out;
    }
}

// Asks the node exporter on 127.0.0.1:9100 for its metrics until it answers
// (a collector stuck on a FIFO answers never: each try gives up after 10 s).
const std::string kScrape = R"SH(
scrape() {
    for i in $(seq 30); do
        timeout 10 bash -c 'exec 3<>/dev/tcp/127.0.0.1/9100; printf "GET /metrics HTTP/1.0\r\n\r\n" >&3; cat <&3' \
            >/tmp/metrics 2>/dev/null && break
        sleep 0.1
    done
    grep -e '^moxbrel_ppp_up' -e '^moxbrel_temperature_celsius{sensor="cpu"}' \
        -e '^node_textfile_scrape_error' /tmp/metrics
}
)SH";

// Run from a clone by a relative path, the setup finds its own folder before
// it leaves the one it was started in: with the programs installed it sets
// the machine up, and where they are not it says to install them.
TEST_F(Setup, RunFromTheCloneFindsTheInstalledFilesOrSaysToInstallThem) {
    // A clone's scripts/ folder, outside any share/moxbrel, in a folder of
    // the namespace (the checkout itself may lie below its fresh /tmp).
    sandbox::RunResult r =
        On({},
           "mkdir -p /home/clone/scripts && cp "
           "/usr/local/share/moxbrel/machine-setup.sh "
           "/usr/local/share/moxbrel/machine-setup-steps.sh /home/clone/scripts/ "
           "&& cd /home/clone && { PREFIX=/opt/none sh scripts/machine-setup.sh 2>&1; "
           "echo status $?; sh scripts/machine-setup.sh >/tmp/out 2>&1; "
           "echo status $?; grep -c '^placed /usr/local/bin/sensors$' "
           "/tmp/out; }");
    ASSERT_RAN(r);
    EXPECT_TRUE(
        r.out.starts_with("machine-setup: /opt/none/share/moxbrel/index.htm is missing: "
                          "install the programs first"))
        << r.out;
    EXPECT_TRUE(Has(r.out, "\nstatus 1\nstatus 0\n1\n")) << r.out;
}

// The steps run as the user come from the file beside the setup: without it
// the setup stops before it changes anything, and says what to do.
TEST_F(Setup, WithoutItsStepsBesideItRefusesBeforeItChangesAnything) {
    const std::string list =
        "find /home /var/www /usr/local/bin /etc/sensors.d /var/lib/moxbrel 2>/dev/null | sort; "
        "crontab -l -u tovik 2>&1; getent passwd tovik; ";
    sandbox::RunResult r =
        On({}, list + "echo ==; mv /usr/local/share/moxbrel/machine-setup-steps.sh /root/; " +
                   "$SETUP 2>&1; echo status $?; " + list +
                   "mv /root/machine-setup-steps.sh /usr/local/share/moxbrel/; "
                   "$SETUP >/dev/null 2>&1; echo status $?; test -f $P/data/index.htm && "
                   "echo template placed");
    ASSERT_RAN(r);
    const std::size_t half = r.out.find("==\n");
    ASSERT_NE(half, std::string::npos) << r.out;
    const std::string before = r.out.substr(0, half);
    const std::string said =
        "machine-setup: /usr/local/share/moxbrel/machine-setup-steps.sh is missing: it belongs "
        "beside me; install the programs again (cmake --install, or the .deb)\nstatus 1\n";
    EXPECT_EQ(r.out.substr(half + 3, said.size() + before.size()), said + before);
    EXPECT_TRUE(r.out.ends_with("status 0\ntemplate placed\n")) << r.out;
}

// The steps beside the setup run as the project's user and never as root:
// a line added to them, which runs once a step, runs as uid 4242 only.
TEST_F(Setup, TheStepsRunAsTheUserOnly) {
    sandbox::RunResult r =
        On({}, "mkdir -p /home/clone && cp /usr/local/share/moxbrel/machine-setup.sh "
               "/usr/local/share/moxbrel/machine-setup-steps.sh /home/clone/ && "
               "sed -i '2a id -u >>/tmp/ran-as' /home/clone/machine-setup-steps.sh && "
               "PREFIX=/usr/local sh /home/clone/machine-setup.sh >/dev/null 2>&1; echo status $?; "
               "sort -u /tmp/ran-as");
    ASSERT_RAN(r);
    EXPECT_EQ(r.out, "status 0\n4242\n");
}

// A crontab of the user's own is kept; the setup names only the shipped
// lines whose program none of the user's lines runs (an older form of a line
// counts), and no line at all when every program is there.
TEST_F(Setup, NamesOnlyTheShippedLinesThatTheUsersCrontabLacks) {
    const std::string older =
        "MAILTO=tovik\n"
        "* * * * * /usr/local/bin/netsampler\n"
        "* * * * * tempsampler >/dev/null 2>&1\n"
        "*/5 * * * * statuspage\n"
        "*/5 * * * * netchart > /var/www/htdocs/moxbrel/net1.bmp\n"
        "0 3 * * * find /tmp -name *.old -delete\n";
    const struct {
        const char* what;
        std::string crontab;
        std::vector<std::string> named;  // the shipped programs named as missing
    } cases[] = {
        {"an older crontab without two charts, the totals and the alerts", older,
         {"netchart 2 ", "tempchart ", "nettotals ", "mxalert\n"}},
        {"an older crontab with every chart, the totals and the alerts",
         older + "*/15 * * * * netchart 2 > /var/www/htdocs/moxbrel/net2.bmp\n"
                 "*/5 * * * * tempchart > /var/www/htdocs/moxbrel/temp.bmp\n"
                 "0 * * * * nettotals > /var/www/htdocs/moxbrel/totals.txt\n"
                 "*/2 * * * * mxalert | mail -s panel me@example.org\n",
         {}},
    };
    // A line of the shipped crontab as the setup prints it: its times, the
    // guard, and then the command that begins with the program.
    const std::string kScheduled = "\n[*/0-9 ]+command -v [a-z]+ >/dev/null && ";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sandbox::RunResult r = On({}, "printf '%s' '" + c.crontab +
                                          "' >/tmp/ct && crontab -u tovik /tmp/ct && $SETUP 2>&1; "
                                          "echo status $?; crontab -l -u tovik | cmp - /tmp/ct && "
                                          "echo kept");
        ASSERT_RAN(r);
        EXPECT_TRUE(Has(r.out, "\nstatus 0\nkept\n")) << r.out;
        EXPECT_FALSE(Has(r.out, "merge")) << r.out;
        EXPECT_EQ(Has(r.out, "add them with \"crontab -u tovik -e\":\n"), !c.named.empty())
            << r.out;
        // Each shipped line that runs a chart or the totals is named exactly
        // when it is missing.
        for (const char* chart : {"netchart --png", "netchart 2 ", "tempchart ", "nettotals ", "mxalert\n"}) {
            bool named =
                std::find(c.named.begin(), c.named.end(), std::string(chart)) != c.named.end();
            std::regex line(kScheduled + std::string(chart));
            EXPECT_EQ(std::regex_search(r.out, line), named) << chart << r.out;
        }
        EXPECT_FALSE(std::regex_search(
            r.out, std::regex(kScheduled + "(netsampler|tempsampler|statuspage)")))
            << r.out;
    }
}

// A cycle whose samples failed is named, with what to do: without ppp0 the
// interfaces of the machine and the build's choice of another, without a
// sensor chip sensors-detect and the label file. Real readings say neither.
TEST_F(Setup, SaysWhenTheFirstSamplesFoundNoLinkOrNoSensor) {
    for (bool readings : {false, true}) {
        SCOPED_TRACE(readings ? "ppp0 and the chips" : "neither ppp0 nor a chip");
        sandbox::RunResult r = On({.readings = readings}, "$SETUP 2>&1; echo status $?");
        ASSERT_RAN(r);
        EXPECT_TRUE(Has(r.out, "\nstatus 0\n")) << r.out;
        EXPECT_EQ(Has(r.out,
                      "\nnote: the traffic reading failed: the panel samples the "
                      "interface ppp0,"),
                  !readings)
            << r.out;
        EXPECT_EQ(std::regex_search(r.out, std::regex("The interfaces here: [^\n]*\\blo\\b")),
                  !readings)
            << r.out;
        EXPECT_EQ(Has(r.out, "-DMOXBREL_INTERFACE=<name>"), !readings) << r.out;
        EXPECT_EQ(Has(r.out, "\nnote: every temperature reading failed"), !readings) << r.out;
        EXPECT_EQ(Has(r.out, "Run sensors-detect"), !readings) << r.out;
    }
}

// The node exporter's file is root's, written by the root line of
// /etc/cron.d/moxbrel: the user can plant nothing in the collector's folder,
// and what an earlier setup gave the user there (a link to a folder of the
// user's, in which the user put a FIFO) is taken away.
TEST_F(Setup, TheNodeExporterPublishesARootFileTheUserCannotReplace) {
    const std::string exporter = "/usr/bin/prometheus-node-exporter";
    MOXBREL_NEED(fs::exists(exporter), "prometheus-node-exporter is not installed");
    const std::string folder = "/var/lib/prometheus/node-exporter";
    const std::string user = "setpriv --reuid 4242 --regid 4243 --clear-groups ";
    sandbox::RunResult r = On(
        {.readings = true},
        kScrape + "ip link set lo up; D=" + folder +
            "; find $D -printf '%M %u %p %l\\n' | sort >/tmp/before; "
            // What an earlier setup left: the user's folder, the link.
            "install -d -o 4242 -g 4243 $D/moxbrel; ln -s moxbrel/moxbrel.prom $D/moxbrel.prom; "
            "mkdir -p /var/lib/moxbrel; echo 'folder - '$D/moxbrel >/var/lib/moxbrel/placed; "
            "echo 'link moxbrel/moxbrel.prom '$D/moxbrel.prom >>/var/lib/moxbrel/placed; " +
            user +
            "mkfifo $D/moxbrel/moxbrel.prom; "
            "$SETUP 2>&1; echo status $?; stat -c '%F %U %a %n' $D/moxbrel.prom; "
            "ls -d $D/moxbrel 2>&1 | sed 's/.*: //'; "
            "line=$(grep '^[^#].*mxexport' /etc/cron.d/moxbrel); echo \"$line\"; " +
            // The user plants nothing there: a FIFO, a link, a huge file.
            user + "mkfifo $D/fifo.prom 2>/dev/null || echo no fifo; " + user +
            "ln -s /etc/shadow $D/link.prom 2>/dev/null || echo no link; " + user +
            "sh -c 'head -c 2000000 /dev/zero >$D/huge.prom' 2>/dev/null || echo no huge file; " +
            user + "sh -c 'echo x >$D/moxbrel.prom' 2>/dev/null || echo no replacement; " +
            exporter +
            " --web.listen-address=127.0.0.1:9100 --collector.disable-defaults "
            "--collector.textfile --collector.textfile.directory=$D 2>/dev/null & "
            "echo ==; env -i PATH=/usr/bin:/bin sh -c \"${line#* root sleep 30; }\" </dev/null; "
            "echo ran $?; scrape; kill $!; "
            "echo ==; $SETUP --remove 2>&1; find $D -printf '%M %u %p %l\\n' | sort | "
            "diff /tmp/before - && echo as before");
    ASSERT_RAN(r);
    EXPECT_TRUE(
        Has(r.out, "removed the link " + folder + "/moxbrel.prom -> moxbrel/moxbrel.prom\n"))
        << r.out;
    EXPECT_TRUE(Has(r.out, "removed " + folder + "/moxbrel\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "placed /etc/cron.d/moxbrel\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "\nstatus 0\nregular empty file root 644 " + folder +
                               "/moxbrel.prom\nNo such file or directory\n"
                               "* * * * * root sleep 30; test -x /usr/local/bin/mxexport && "
                               "/usr/local/bin/mxexport -o " +
                               folder +
                               "/moxbrel.prom\nno fifo\nno link\nno huge file\nno replacement\n"
                               "==\nran 0\nmoxbrel_ppp_up 1\n"
                               "moxbrel_temperature_celsius{sensor=\"cpu\"} 47\n"
                               "node_textfile_scrape_error 0\n==\n"))
        << r.out;
    EXPECT_TRUE(Has(r.out, "removed " + folder + "/moxbrel.prom\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "removed /etc/cron.d/moxbrel\n")) << r.out;
    EXPECT_TRUE(r.out.ends_with("\nas before\n")) << r.out;
}

TEST_F(Setup, SaysHowToMoveAKeptTemplateToThePngPictures) {
    // The shipped crontab as it publishes PNG pictures; the template kept
    // from before still shows the BMP ones.
    sandbox::RunResult r =
        On({},
           "C=/usr/local/share/doc/moxbrel/examples/crontab; sed -i 's/\\.bmp/.png/g' $C; "
           "install -d -o 4242 -g 4243 ${P%/*} $P $P/data; "
           "printf '<img src=\"net1.bmp\"><img src=\"net2.bmp\"><img src=\"temp.bmp\">\\n' "
           ">$P/data/index.htm; chown 4242:4243 $P/data/index.htm; $SETUP >/tmp/out 2>&1; "
           "cat /tmp/out; command=$(sed -n 's/^    setsid/setsid/p' /tmp/out); "
           "echo \"command: $command\"; eval \"$command\"; echo ==; cat $P/data/index.htm; "
           "stat -c %U $P/data/index.htm");
    ASSERT_RAN(r);
    EXPECT_TRUE(Has(r.out, "note: the template " + kProject + "/data/index.htm still shows"))
        << r.out;
    EXPECT_TRUE(Has(r.out, "kept " + kProject + "/data/index.htm\n")) << r.out;
    EXPECT_TRUE(r.out.ends_with(
        "==\n<img src=\"net1.png\"><img src=\"net2.png\"><img src=\"temp.png\">\ntovik\n"))
        << r.out;
}

// Both of the setup's scripts pass shellcheck at the level of warnings: a
// mistake it finds in a step would otherwise show only on a real machine.
TEST(SetupScripts, PassShellcheck) {
    MOXBREL_NEED(fs::exists("/usr/bin/shellcheck"), "shellcheck is not installed");
    sandbox::RunResult r = sandbox::Run(
        "/usr/bin/shellcheck", {{"-s", "sh", "-S", "warning", kSource + "/scripts/machine-setup.sh",
                                 kSource + "/scripts/machine-setup-steps.sh"},
                                ""});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
}

// The setup's filter of what its users' steps print (clean in
// machine-setup.sh) meets the cases that the programs' filter meets, also
// when a read ends inside a sequence, and stops after 64 KiB a step.
class SetupFilter : public ::testing::Test {
  protected:
    void SetUp() override { MOXBREL_NEED(fs::exists("/usr/bin/perl"), "perl is not installed"); }
    // Each input through clean, its pieces in separate writes; the outputs,
    // each followed by "=end=\n".
    std::string Clean(const std::vector<std::vector<std::string>>& inputs) {
        for (const auto& e : fs::directory_iterator(dir_.path()))
            fs::remove(e.path());
        for (std::size_t i = 0; i < inputs.size(); ++i)
            for (std::size_t j = 0; j < inputs[i].size(); ++j)
                sandbox::WriteFile(dir_ / (std::to_string(1000000 + i) + "." + std::to_string(j)),
                                   inputs[i][j]);
        const std::string script =
            "eval \"$(sed -n '/^clean() {$/,/^}$/p' \"$1\")\"; cd \"$2\"; "
            "for i in $(ls | sed 's/[.].*//' | sort -u); do "
            "for f in $i.*; do cat $f; sleep 0.01; done | clean; echo =end=; done";
        return sandbox::Run(
                   "/bin/sh",
                   {{"-c", script, "sh", kSource + "/scripts/machine-setup.sh", dir_.path()}, ""})
            .out;
    }
    TempDir dir_;
};

TEST_F(SetupFilter, TakesEveryCaseWholeAndCutAnywhere) {
    for (const auto& c : printable_cases::Load(kSource)) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<std::string>> inputs = {{c.input}};
        std::string expected = c.output + "=end=\n";
        for (std::size_t cut = 1; cut < c.input.size(); ++cut) {
            inputs.push_back({c.input.substr(0, cut), c.input.substr(cut)});
            expected += c.output + "=end=\n";
        }
        EXPECT_EQ(Clean(inputs), expected);
    }
}

TEST_F(SetupFilter, CopiesAtMost64KiBAStepAndSaysHowMuchWasLeftOut) {
    // The cut falls inside a line: the note starts a line of its own.
    std::string input = "abc\n";
    while (input.size() < 70000)
        input += "xxxxxxx\n";
    std::string got = Clean({{input.substr(0, 30000), input.substr(30000)}, {"short\n"}});
    EXPECT_EQ(got, input.substr(0, 65536) +
                       "\n(4468 more bytes of the step's output left out)\n=end=\nshort\n=end=\n");
}

}  // namespace
