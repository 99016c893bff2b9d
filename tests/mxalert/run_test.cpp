// mxalert run minute by minute in the sandbox under a stopped clock: the
// samplers' lines of each minute written as fixtures, a fake sensors tool
// and ps, and the owner's settings.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <cstdio>
#include <string>
#include <vector>

#include "common/layout.h"
#include "tests/support/launch.h"
#include "tests/support/reachable.h"
#include "tests/support/sandbox.h"
#include "tests/support/skip.h"

namespace {

namespace layout = common::layout;
using sandbox::Path;

constexpr uid_t kUser = 4242;  // the panel's user in a run of the tests as root

// The command tests run mxalert as kUser, who must reach the sandbox.
[[maybe_unused]] ::testing::Environment* const kSandboxReachable =
    ::testing::AddGlobalTestEnvironment(new SandboxReachable);
constexpr uid_t kOther = 4244;  // another local user

// 2027-01-02 03:00:00 UTC.
constexpr long kStart = 1798858800;

std::string Clock(int minute) {
    char text[32];
    std::snprintf(text, sizeof text, "2027-01-02 %02d:%02d:00", 3 + minute / 60, minute % 60);
    return text;
}

std::string SensorsReport(int cpu, int fan) {
    std::string report;
    if (cpu >= 0) report += "CPU Temp:    +" + std::to_string(cpu) + ".0°C\n";
    report += "M/B Temp:    +32.0°C\ntemp3:       +40.0°C\n";
    if (fan >= 0) report += " CPU Fan:    " + std::to_string(fan) + " RPM\n";
    return report;
}

// The machine in one minute.
struct World {
    int cpu = 45;     // -1: no CPU line
    int fan = 2721;   // -1: no fan line
    bool link = true;
    bool sampled = true;  // both samplers logged this minute
    bool client = true;
    long received = 0;  // the receive counter
};

class Alert : public ::testing::Test {
  protected:
    void SetUp() override {
        sandbox::Reset();
        sandbox::WriteScript(Path(layout::kSensors), "cat " + Root("sensors.out"));
        sandbox::FakeTool("ps", "cat " + Root("ps.out"));
        // Standard error too, for the notes of a run.
        sandbox::WriteScript(Root("both"), "exec " + sandbox::Program("mxalert") + " 2>&1");
        // The command tests, as root: the sandbox is the panel's user's, whom
        // a run started as root becomes, as on a real machine (a run that
        // stays root runs no command of the owner's: RootRun). Those runs
        // take the real clock: a process of faketime's that changes its uid
        // may lose its children's clock to a root-owned leftover of another
        // faketime run in /dev/shm.
        if (::geteuid() == 0 && give_to_user_) GiveToUser(sandbox::Root());
    }
    static void GiveToUser(const std::string& root) {
        ASSERT_EQ(::lchown(root.c_str(), kUser, kUser), 0);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
            ASSERT_EQ(::lchown(entry.path().c_str(), kUser, kUser), 0) << entry.path();
    }
    bool give_to_user_ = false;
    static std::string Root(const std::string& name) { return sandbox::Root() + "/" + name; }
    static void Settings(const std::string& text) {
        sandbox::WriteFile(Path(layout::kSettings), text);
    }
    static void Append(const std::string& path, const std::string& line) {
        std::string old = sandbox::Exists(path) ? sandbox::ReadFile(path) : "";
        sandbox::WriteFile(path, old + line + "\n");
    }
    // Lays out the minute's world, then runs mxalert at its moment.
    sandbox::RunResult Minute(int minute, const World& w, bool with_errors = false) {
        return RunAt(kStart + minute * 60L, Clock(minute), w, with_errors);
    }
    // The same at the real clock.
    sandbox::RunResult Now(const World& w, bool with_errors = false) {
        return RunAt(static_cast<long>(::time(nullptr)), "", w, with_errors);
    }
    sandbox::RunResult RunAt(long stamp, const std::string& clock, const World& w, bool with_errors) {
        if (w.sampled) {
            Append(Path(layout::kTrafficLog),
                   std::to_string(stamp) + (w.link ? " " + std::to_string(w.received) + " 100" : " -1 -1"));
            Append(Path(layout::kTemperatureLog),
                   std::to_string(stamp) + " " + std::to_string(w.cpu < 0 ? -1 : w.cpu % 100) + " 32 40");
        }
        sandbox::WriteFile(Root("sensors.out"), SensorsReport(w.cpu, w.fan));
        sandbox::WriteFile(Root("ps.out"), std::string("  PID TTY          TIME CMD\n    1 ?        00:00:01 init\n") +
                                               (w.client ? "  812 ?        01:02:03 setiathome\n" : ""));
        sandbox::RunOptions options;
        options.frozen_clock = clock;
        return sandbox::Run(with_errors ? Root("both") : sandbox::Program("mxalert"), options);
    }
};

// A table of situations: what each minute's world is and what the run at
// that minute writes ("" for nothing, with exit status 0; a line, with 3).
struct Step {
    World world;
    const char* out;
};

struct Situation {
    const char* name;
    const char* settings;
    std::vector<Step> steps;
};

World Cpu(int t) { World w; w.cpu = t; return w; }
World Fan(int rpm) { World w; w.fan = rpm; return w; }
World Down() { World w; w.link = false; return w; }
World Silent() { World w; w.sampled = false; return w; }
World Received(long bytes) { World w; w.received = bytes; return w; }
World Client(bool running) { World w; w.client = running; return w; }

TEST_F(Alert, EachConditionStartsOnceAfterTwoRunsAndClearsOnceAfterTwo) {
    const std::vector<Situation> situations = {
        {"cpu over its limit, a single odd reading first", "",
         {{Cpu(45), ""}, {Cpu(83), ""}, {Cpu(45), ""}, {Cpu(83), ""},
          {Cpu(84), "ALERT cpu temperature 84 °C, limit 80, since 2027-01-02 03:03 UTC\n"},
          {Cpu(86), ""}, {Cpu(70), ""}, {Cpu(82), ""}, {Cpu(60), ""},
          {Cpu(59), "CLEARED cpu temperature 59 °C, limit 80, lasted 5 min since 2027-01-02 03:03 UTC\n"},
          {Cpu(58), ""}, {Cpu(85), ""}}},
        // The log keeps two digits (10); the probe gives the whole reading.
        {"cpu at 105 and its own limit", "alert-cpu = 100\n",
         {{Cpu(105), ""}, {Cpu(105), "ALERT cpu temperature 105 °C, limit 100, since 2027-01-02 03:00 UTC\n"},
          {Cpu(99), ""}, {Cpu(100), "CLEARED cpu temperature 100 °C, limit 100, lasted 2 min since 2027-01-02 03:00 UTC\n"}}},
        {"a failed reading neither starts nor clears", "",
         {{Cpu(90), ""}, {Cpu(-1), ""}, {Cpu(90), "ALERT cpu temperature 90 °C, limit 80, since 2027-01-02 03:00 UTC\n"},
          {Cpu(50), ""}, {Cpu(-1), ""}, {Cpu(-1), ""}, {Cpu(90), ""}, {Cpu(50), ""},
          {Cpu(50), "CLEARED cpu temperature 50 °C, limit 80, lasted 7 min since 2027-01-02 03:00 UTC\n"}}},
        {"the fan stopped", "",
         {{Fan(0), ""}, {Fan(0), "ALERT cpu fan 0 rpm at cpu temperature 45 °C, since 2027-01-02 03:00 UTC\n"},
          {Fan(0), ""}, {Fan(1200), ""},
          {Fan(1300), "CLEARED cpu fan 1300 rpm at cpu temperature 45 °C, lasted 3 min since 2027-01-02 03:00 UTC\n"}}},
        {"no fan reading on this board", "alert-fan = no\n", {{Fan(0), ""}, {Fan(0), ""}, {Fan(0), ""}}},
        {"a fan without a cpu reading says nothing", "",
         {{[] { World w = Fan(0); w.cpu = -1; return w; }(), ""},
          {[] { World w = Fan(0); w.cpu = -1; return w; }(), ""}}},
        {"the link down for its minutes", "alert-link-down = 3\n",
         {{World{}, ""}, {Down(), ""}, {Down(), ""}, {Down(), ""}, {Down(), ""},
          {Down(), "ALERT link down 4 min, limit 3, since 2027-01-02 03:01 UTC\n"}, {Down(), ""},
          {World{}, ""}, {World{}, "CLEARED link down 0 min, limit 3, lasted 6 min since 2027-01-02 03:01 UTC\n"}}},
        {"the link down shorter than its minutes", "alert-link-down = 3\n",
         {{World{}, ""}, {Down(), ""}, {Down(), ""}, {Down(), ""}, {World{}, ""}, {Down(), ""}, {Down(), ""}}},
        {"the samplers stopped", "alert-stale = 120\nalert-link-down = 60\n",
         {{World{}, ""}, {Silent(), ""}, {Silent(), ""}, {Silent(), ""},
          {Silent(), "ALERT traffic log silent 240 s, limit 120, since 2027-01-02 03:00 UTC\n"
                     "ALERT temperature log silent 240 s, limit 120, since 2027-01-02 03:00 UTC\n"},
          {Silent(), ""}, {World{}, ""},
          {World{}, "CLEARED traffic log silent 0 s, limit 120, lasted 6 min since 2027-01-02 03:00 UTC\n"
                    "CLEARED temperature log silent 0 s, limit 120, lasted 6 min since 2027-01-02 03:00 UTC\n"}}},
        {"the quota at 80, 90 and 100 %", "quota = 1000k\n",
         {{Received(0), ""}, {Received(790000), ""}, {Received(800000), ""},
          {Received(800100), "ALERT billing month 80 % of the quota, limit 80 %, since 2027-01-02 03:02 UTC\n"},
          {Received(950000), ""},
          {Received(999000), "ALERT billing month 99 % of the quota, limit 90 %, since 2027-01-02 03:04 UTC\n"},
          {Received(1000000), ""},
          {Received(1000000), "ALERT billing month 100 % of the quota, limit 100 %, since 2027-01-02 03:06 UTC\n"},
          {Received(1000000), ""}}},
        {"no quota, no quota conditions", "", {{Received(0), ""}, {Received(900000000), ""}, {Received(999000000), ""}}},
        {"the client stopped", "alert-client = yes\n",
         {{Client(true), ""}, {Client(false), ""},
          {Client(false), "ALERT client not running, since 2027-01-02 03:01 UTC\n"}, {Client(true), ""},
          {Client(true), "CLEARED client running, lasted 2 min since 2027-01-02 03:01 UTC\n"}}},
        {"the client not watched", "", {{Client(false), ""}, {Client(false), ""}}},
    };
    for (const Situation& s : situations) {
        SetUp();
        Settings(s.settings);
        for (std::size_t i = 0; i < s.steps.size(); ++i) {
            const sandbox::RunResult r = Minute(static_cast<int>(i), s.steps[i].world);
            EXPECT_EQ(r.out, s.steps[i].out) << s.name << ", minute " << i;
            EXPECT_EQ(r.status, *s.steps[i].out ? 3 : 0) << s.name << ", minute " << i;
        }
    }
}

// The billing month's bytes count from the last good line before its
// start: the 800,000 bytes of its first line count, December's 900,000 stay
// out. The month's lines, every 15 seconds, fill more than two of the blocks
// the log is read back in (64 KiB), so a reading that stopped short
// would miss the first.
TEST_F(Alert, TheQuotaCountsTheBillingMonthFromTheLineBeforeItsStart) {
    Settings("quota = 1000k\n");
    constexpr long kJan1 = 1798761600;  // 2027-01-01 00:00 UTC
    std::string log = std::to_string(kJan1 - 31L * 86400) + " 1000000000 100\n" +
                      std::to_string(kJan1 - 60) + " 1000900000 100\n";
    for (long stamp = kJan1 + 15; stamp < kStart; stamp += 15)
        log += std::to_string(stamp) + " 1001700000 100\n";
    ASSERT_GT(log.size(), std::size_t{1} << 17);
    sandbox::WriteFile(Path(layout::kTrafficLog), log);
    EXPECT_EQ(Minute(0, Received(1001700000)).out, "");
    EXPECT_EQ(Minute(1, Received(1001700000)).out,
              "ALERT billing month 80 % of the quota, limit 80 %, since 2027-01-02 03:00 UTC\n");
}

// A run at each minute, the cpu hot from minute 1 on; the state file
// replaced by something that is not a state of the run's own before the
// run at minute `spoiled`.
TEST_F(Alert, AStateFileThatIsNotItsOwnStartsAfreshKeepingWhatHolds) {
    const std::string state = Path(layout::kAlertState);
    const struct {
        const char* name;
        void (*spoil)(const std::string& state);
    } cases[] = {
        {"missing", [](const std::string& p) { ::unlink(p.c_str()); }},
        {"torn", [](const std::string& p) {
             const std::string text = sandbox::ReadFile(p);
             sandbox::WriteFile(p, text.substr(0, text.size() - 3));
         }},
        {"garbage", [](const std::string& p) { sandbox::WriteFile(p, std::string(3000, '\x1b') + "\n"); }},
        {"a link", [](const std::string& p) {
             const std::string aside = p + ".aside";
             ::rename(p.c_str(), aside.c_str());
             ASSERT_EQ(::symlink(aside.c_str(), p.c_str()), 0);
         }},
        {"a FIFO", [](const std::string& p) {
             ::unlink(p.c_str());
             ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
         }},
        {"too large", [](const std::string& p) { sandbox::WriteFile(p, std::string(70000, 'x')); }},
        {"another user's", [](const std::string& p) {
             ASSERT_EQ(::chown(p.c_str(), kOther, kOther), 0);
         }},
    };
    for (const auto& c : cases) {
        if (std::string_view(c.name) == "another user's" && ::geteuid() != 0) continue;
        SetUp();
        EXPECT_EQ(Minute(0, Cpu(45)).out, "") << c.name;
        EXPECT_EQ(Minute(1, Cpu(90)).out, "") << c.name;
        EXPECT_EQ(Minute(2, Cpu(90)).out, "ALERT cpu temperature 90 °C, limit 80, since 2027-01-02 03:01 UTC\n")
            << c.name;
        c.spoil(state);
        const sandbox::RunResult r = Minute(3, Cpu(90), true);
        EXPECT_EQ(r.status, 0) << c.name;
        if (std::string_view(c.name) == "missing")
            EXPECT_EQ(r.out, "") << c.name;
        else
            EXPECT_NE(r.out.find("mxalert: " + state + " is "), std::string::npos) << c.name << ": " << r.out;
        EXPECT_EQ(r.out.find("ALERT"), std::string::npos) << c.name;
        // Found again at once: it still holds.
        EXPECT_EQ(Minute(4, Cpu(90)).out, "ALERT cpu temperature 90 °C, limit 80, since 2027-01-02 03:03 UTC\n")
            << c.name;
        struct stat st;
        ASSERT_EQ(::lstat(state.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name;
        EXPECT_EQ(st.st_uid, ::geteuid()) << c.name;
        // Spoiled again while it clears: nothing is cleared that was not alerted.
        c.spoil(state);
        Minute(5, Cpu(50), true);
        EXPECT_EQ(Minute(6, Cpu(50)).out, "") << c.name;
        EXPECT_EQ(Minute(7, Cpu(50)).out, "") << c.name;
    }
}

TEST_F(Alert, TheExitStatusAndNothingOnStandardErrorForAQuietRun) {
    const sandbox::RunResult r = Minute(0, World{}, true);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

// A bad line goes to standard error and its key keeps its default.
TEST_F(Alert, TheSettingsProblemsGoToStandardError) {
    Settings("alert-cpu = hot\nalert-cpu-x = 3\n");
    const std::string conf = Path(layout::kSettings);
    EXPECT_EQ(Minute(0, Cpu(85), true).out,
              conf + ":1: alert-cpu \"hot\" is not 1 to 200 degrees; the default 80 stays\n" + conf +
                  ":2: unknown key \"alert-cpu-x\"; it is left out\n");
    // Once: cron would mail the same lines every minute until they are mended.
    const sandbox::RunResult r = Minute(1, Cpu(85), true);
    EXPECT_EQ(r.out, "ALERT cpu temperature 85 °C, limit 80, since 2027-01-02 03:00 UTC\n");
    EXPECT_EQ(r.status, 3);
    // A changed file says its problems again; mended, it says nothing, and
    // the same mistake made again is said again.
    Settings("alert-cpu = hot\n");
    EXPECT_EQ(Minute(2, Cpu(85), true).out,
              conf + ":1: alert-cpu \"hot\" is not 1 to 200 degrees; the default 80 stays\n");
    Settings("");
    EXPECT_EQ(Minute(3, Cpu(85), true).out, "");
    EXPECT_EQ(Minute(4, Cpu(85), true).out, "");
    Settings("alert-cpu = hot\n");
    EXPECT_EQ(Minute(5, Cpu(85), true).out,
              conf + ":1: alert-cpu \"hot\" is not 1 to 200 degrees; the default 80 stays\n");
}

class AlertCommand : public Alert {
  protected:
    AlertCommand() { give_to_user_ = true; }
    // The first line of the output, with its end.
    static std::string FirstLine(const std::string& out) { return out.substr(0, out.find('\n') + 1); }
};

TEST_F(AlertCommand, TwoRunsAtOnceSendEachMessageOnce) {
    for (int round = 0; round < 3; ++round) {
        SetUp();
        Settings("alert-command = cat >> " + Root("got") + "\n");
        EXPECT_EQ(Now(Cpu(90)).out, "");
        std::vector<launch::Child> runs;
        for (int i = 0; i < 12; ++i)
            runs.emplace_back(sandbox::Program("mxalert"), launch::Out::kCapture, 0);
        std::string all;
        int threes = 0;
        for (launch::Child& run : runs) {
            const launch::Outcome o = run.Wait(launch::Seconds(60));
            all += o.out;
            threes += o.status == 3;
        }
        EXPECT_EQ(all.rfind("ALERT cpu temperature 90 °C, limit 80, since ", 0), 0u) << all;
        EXPECT_EQ(all.find('\n'), all.size() - 1) << all;
        EXPECT_EQ(threes, 1);
        EXPECT_EQ(sandbox::ReadFile(Root("got")), all);
    }
}

class RootRun : public Alert {
  protected:
    RootRun() { give_to_user_ = false; }
};

// The sandbox root's: the run stays root and runs neither command.
TEST_F(RootRun, RunsNoCommandOfTheOwners) {
    MOXBREL_NEED(::geteuid() == 0, "needs root");
    Settings("alert-command = touch " + Root("sent") + "\nalert-heartbeat = touch " + Root("beat") + "\n");
    Minute(0, Cpu(90), true);
    const sandbox::RunResult r = Minute(1, Cpu(90), true);
    EXPECT_EQ(r.out, "ALERT cpu temperature 90 °C, limit 80, since 2027-01-02 03:00 UTC\n"
                     "mxalert: a run that stays root runs neither alert-command nor alert-heartbeat\n");
    EXPECT_FALSE(sandbox::Exists(Root("sent")));
    EXPECT_FALSE(sandbox::Exists(Root("beat")));
}

// The command fails for an hour of runs (the link to its service down),
// then works: the message written at the start reaches it once, and the
// failure is reported once.
TEST_F(AlertCommand, AFailingCommandGetsTheKeptMessageOnceItWorks) {
    sandbox::WriteScript(Root("send"), "test -e " + Root("down") + " && exit 7\ncat >> " + Root("got"));
    Settings("alert-command = " + Root("send") + "\n");
    sandbox::WriteFile(Root("down"), "");
    EXPECT_EQ(Now(Cpu(90), true).out, "");
    const sandbox::RunResult first = Now(Cpu(90), true);
    const std::string alert = FirstLine(first.out);
    EXPECT_EQ(alert.rfind("ALERT cpu temperature 90 °C, limit 80, since ", 0), 0u) << first.out;
    EXPECT_EQ(first.out.substr(alert.size()),
              "mxalert: alert-command ended with exit status 7; 1 message(s) kept for the next run\n");
    for (int run = 0; run < 60; ++run)
        EXPECT_EQ(Now(Cpu(90), true).out, "") << run;
    EXPECT_FALSE(sandbox::Exists(Root("got")));
    ::unlink(Root("down").c_str());
    EXPECT_EQ(Now(Cpu(90), true).out, "");
    EXPECT_EQ(sandbox::ReadFile(Root("got")), alert);
    EXPECT_EQ(Now(Cpu(50), true).out, "");
    const sandbox::RunResult cleared = Now(Cpu(50), true);
    EXPECT_EQ(cleared.out.rfind("CLEARED cpu temperature 50 °C, limit 80, lasted ", 0), 0u) << cleared.out;
    EXPECT_EQ(sandbox::ReadFile(Root("got")), alert + cleared.out);
}

// Without a command, nothing waits for one: a command set later gets only
// the messages written since.
TEST_F(AlertCommand, MessagesAreKeptOnlyWhileACommandIsSet) {
    sandbox::WriteScript(Root("send"), "test -e " + Root("down") + " && exit 1\ncat >> " + Root("got"));
    Settings("alert-command = " + Root("send") + "\n");
    sandbox::WriteFile(Root("down"), "");
    Now(Cpu(90));
    EXPECT_EQ(Now(Cpu(90)).status, 3);
    Settings("");
    EXPECT_EQ(Now(Cpu(90)).out, "");
    ::unlink(Root("down").c_str());
    Settings("alert-command = " + Root("send") + "\n");
    Now(Cpu(50));
    const std::string cleared = Now(Cpu(50)).out;
    EXPECT_EQ(cleared.rfind("CLEARED ", 0), 0u) << cleared;
    EXPECT_EQ(sandbox::ReadFile(Root("got")), cleared);
}

// The newest 100 messages stay kept while the command fails.
TEST_F(AlertCommand, AtMostTheNewestHundredMessagesAreKept) {
    sandbox::WriteScript(Root("send"), "test -e " + Root("down") + " && exit 1\ncat >> " + Root("got"));
    Settings("alert-command = " + Root("send") + "\n");
    sandbox::WriteFile(Root("down"), "");
    // A message every second run: two runs hot, two cool.
    std::vector<std::string> messages;
    for (int run = 0; messages.size() < 104; ++run) {
        const std::string out = Now(Cpu(run / 2 % 2 == 0 ? 90 : 50)).out;
        if (!out.empty()) messages.push_back(out);
    }
    ::unlink(Root("down").c_str());
    EXPECT_EQ(Now(Cpu(50)).out, "");
    std::string newest;
    for (std::size_t i = 4; i < messages.size(); ++i)
        newest += messages[i];
    EXPECT_EQ(sandbox::ReadFile(Root("got")), newest);
}

TEST_F(AlertCommand, ItsInputIsTheMessageAloneAndItsEnvironmentThreeVariables) {
    // Inline, so that the shell of /bin/sh -c is the one looked at.
    // Inline, so that the shell of /bin/sh -c is the one looked at; short,
    // as a settings line holds at most 255 characters.
    Settings("alert-command = cd " + sandbox::Root() +
             "&&cat>in;tr '\\0' '\\n'</proc/$$/environ|sort>env;ls /proc/self/fd|tr '\\n' ' '>fds;"
             "o=$(readlink /proc/$$/fd/1 /proc/$$/fd/2);echo \"$o\">outs;cut -d' ' -f6 /proc/$$/stat>sid;"
             "echo $$>pid\n");
    Now(Fan(0));
    const sandbox::RunResult r = Now(Fan(0));
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out.rfind("ALERT cpu fan 0 rpm at cpu temperature 45 °C, since ", 0), 0u) << r.out;
    EXPECT_EQ(sandbox::ReadFile(Root("in")), r.out);
    const char* path = std::getenv("PATH");
    EXPECT_EQ(sandbox::ReadFile(Root("env")),
              "HOME=" + sandbox::Path(layout::kHome) + "\nLANG=C.UTF-8\nPATH=" + sandbox::FakeBin() + ":" +
                  (path ? path : "/usr/bin:/bin") + "\n");
    // ls's own: the message's pipe, the pipe to tr, /dev/null, and the
    // folder it lists; nothing of the run's.
    EXPECT_EQ(sandbox::ReadFile(Root("fds")), "0 1 2 3 ");
    EXPECT_EQ(sandbox::ReadFile(Root("outs")), "/dev/null\n/dev/null\n");
    // A session of its own: the shell leads it.
    EXPECT_EQ(sandbox::ReadFile(Root("sid")), sandbox::ReadFile(Root("pid")));
}

TEST_F(AlertCommand, AHeartbeatRunsEveryRunAndItsFailureIsToldOnce) {
    sandbox::WriteScript(Root("beat"), "test -e " + Root("down") + " && exit 2\necho beat >> " + Root("beats"));
    Settings("alert-heartbeat = " + Root("beat") + "\n");
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(Now(World{}, true).out, "");
    EXPECT_EQ(sandbox::ReadFile(Root("beats")), "beat\nbeat\nbeat\n");
    sandbox::WriteFile(Root("down"), "");
    EXPECT_EQ(Now(World{}, true).out, "mxalert: alert-heartbeat ended with exit status 2\n");
    EXPECT_EQ(Now(World{}, true).out, "");
    ::unlink(Root("down").c_str());
    EXPECT_EQ(Now(World{}, true).out, "");
    EXPECT_EQ(sandbox::ReadFile(Root("beats")), "beat\nbeat\nbeat\nbeat\n");
    sandbox::WriteFile(Root("down"), "");
    EXPECT_EQ(Now(World{}, true).out, "mxalert: alert-heartbeat ended with exit status 2\n");
}

TEST_F(AlertCommand, AHangingCommandIsEndedAtItsLimit) {
    sandbox::WriteScript(Root("send"), "echo $$ > " + Root("pid") + "\nsleep 1000 & sleep 1000");
    Settings("alert-command = " + Root("send") + "\n");
    Now(Cpu(90));
    const auto start = std::chrono::steady_clock::now();
    const sandbox::RunResult r = Now(Cpu(90), true);
    const auto took = std::chrono::steady_clock::now() - start;
    const std::string alert = FirstLine(r.out);
    EXPECT_EQ(alert.rfind("ALERT cpu temperature 90 °C, limit 80, since ", 0), 0u) << r.out;
    EXPECT_EQ(r.out.substr(alert.size()),
              "mxalert: alert-command was ended after 20 seconds; 1 message(s) kept for the next run\n");
    EXPECT_EQ(r.status, 3);
    EXPECT_GE(took, std::chrono::seconds(20));
    EXPECT_LT(took, std::chrono::seconds(30));
    // Its whole group is gone, the child in the background too.
    const pid_t group = static_cast<pid_t>(std::stol(sandbox::ReadFile(Root("pid"))));
    EXPECT_NE(::kill(-group, 0), 0);
}

}  // namespace
