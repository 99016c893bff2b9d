#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/settings.h"
#include "tests/support/sandbox.h"
#include "tests/support/tempdir.h"

namespace {

struct Loaded {
    common::Settings settings;
    std::vector<std::string> problems;
};

Loaded Load(const std::string& path) {
    std::vector<common::SettingsProblem> problems;
    Loaded loaded{common::LoadSettings(path, &problems), {}};
    for (const auto& p : problems)
        loaded.problems.push_back(p.text);
    return loaded;
}

void ExpectDefaults(const common::Settings& s) {
    EXPECT_EQ(s.interface, "ppp0");
    EXPECT_EQ(s.month_start, 1);
    EXPECT_FALSE(s.quota.has_value());
    EXPECT_FALSE(s.days_utc);
    EXPECT_EQ(s.link_receive, 1000000);
    EXPECT_EQ(s.link_transmit, 128000);
    EXPECT_EQ(s.alert_cpu, 80);
    EXPECT_EQ(s.alert_board, 60);
    EXPECT_EQ(s.alert_temp3, 70);
    EXPECT_TRUE(s.alert_fan);
    EXPECT_EQ(s.alert_link_down, 10);
    EXPECT_EQ(s.alert_stale, 300);
    EXPECT_FALSE(s.alert_client);
    EXPECT_EQ(s.alert_command, "");
    EXPECT_EQ(s.alert_heartbeat, "");
}

// What one line makes of the settings: the field it sets as text, and its
// problem ("" for none).
std::string Field(const common::Settings& s, const std::string& key) {
    if (key == "interface") return s.interface;
    if (key == "month-start") return std::to_string(s.month_start);
    if (key == "quota") return s.quota ? std::to_string(*s.quota) : "none";
    if (key == "days") return s.days_utc ? "utc" : "local";
    if (key == "link-receive") return std::to_string(s.link_receive);
    if (key == "link-transmit") return std::to_string(s.link_transmit);
    if (key == "alert-cpu") return std::to_string(s.alert_cpu);
    if (key == "alert-board") return std::to_string(s.alert_board);
    if (key == "alert-temp3") return std::to_string(s.alert_temp3);
    if (key == "alert-fan") return s.alert_fan ? "yes" : "no";
    if (key == "alert-link-down") return std::to_string(s.alert_link_down);
    if (key == "alert-stale") return std::to_string(s.alert_stale);
    if (key == "alert-client") return s.alert_client ? "yes" : "no";
    if (key == "alert-command") return s.alert_command;
    if (key == "alert-heartbeat") return s.alert_heartbeat;
    return "?";
}

TEST(LoadSettings, EachLineGivesItsValueOrItsProblemAndTheDefault) {
    const struct {
        const char* line;
        const char* key;  // the field to look at
        const char* value;
        const char* problem;  // after "<file>:1: "; "" for none
    } cases[] = {
        {"interface = eth7", "interface", "eth7", ""},
        {"  interface\t=\teth0.100_a-B  ", "interface", "eth0.100_a-B", ""},
        {"interface = abcdefghijklmno", "interface", "abcdefghijklmno", ""},
        {"interface = abcdefghijklmnop", "interface", "ppp0",
         "interface \"abcdefghijklmnop\" is not 1 to 15 of A-Z a-z 0-9 . _ -, not first a -; the default ppp0 "
         "stays"},
        // An option to ifconfig, not an interface.
        {"interface = -a", "interface", "ppp0",
         "interface \"-a\" is not 1 to 15 of A-Z a-z 0-9 . _ -, not first a -; the default ppp0 "
         "stays"},
        {"interface = eth0;reboot", "interface", "ppp0",
         "interface \"eth0;reboot\" is not 1 to 15 of A-Z a-z 0-9 . _ -, not first a -; the default ppp0 stays"},
        {"interface = eth 0", "interface", "ppp0",
         "interface \"eth 0\" is not 1 to 15 of A-Z a-z 0-9 . _ -, not first a -; the default ppp0 stays"},
        {"interface =", "interface", "ppp0",
         "interface \"\" is not 1 to 15 of A-Z a-z 0-9 . _ -, not first a -; the default ppp0 stays"},
        {"month-start = 28", "month-start", "28", ""},
        {"month-start = 1", "month-start", "1", ""},
        {"month-start = 29", "month-start", "1",
         "month-start \"29\" is not a day from 1 to 28; the default 1 stays"},
        {"month-start = 0", "month-start", "1",
         "month-start \"0\" is not a day from 1 to 28; the default 1 stays"},
        {"month-start = +5", "month-start", "1",
         "month-start \"+5\" is not a day from 1 to 28; the default 1 stays"},
        {"quota = 1", "quota", "1", ""},
        {"quota = 500G", "quota", "500000000000", ""},
        {"quota = 3k", "quota", "3000", ""},
        {"quota = 2M", "quota", "2000000", ""},
        {"quota = 2T", "quota", "2000000000000", ""},
        {"quota = 3Ki", "quota", "3072", ""},
        {"quota = 1Mi", "quota", "1048576", ""},
        {"quota = 1Gi", "quota", "1073741824", ""},
        {"quota = 4194304Ti", "quota", "4611686018427387904", ""},
        {"quota = 4611686018427387904", "quota", "4611686018427387904", ""},
        {"quota = 4611686018427387905", "quota", "none",
         "quota \"4611686018427387905\" is not 1 to 2^62 bytes (suffix k M G T or Ki Mi Gi Ti); "
         "the default (none) stays"},
        {"quota = 4194305Ti", "quota", "none",
         "quota \"4194305Ti\" is not 1 to 2^62 bytes (suffix k M G T or Ki Mi Gi Ti); "
         "the default (none) stays"},
        {"quota = 99999999999999999999999G", "quota", "none",
         "quota \"99999999999999999999999G\" is not 1 to 2^62 bytes (suffix k M G T or Ki Mi Gi "
         "Ti); "
         "the default (none) stays"},
        {"quota = 0", "quota", "none",
         "quota \"0\" is not 1 to 2^62 bytes (suffix k M G T or Ki Mi Gi Ti); the default (none) "
         "stays"},
        {"quota = 5g", "quota", "none",
         "quota \"5g\" is not 1 to 2^62 bytes (suffix k M G T or Ki Mi Gi Ti); the default (none) "
         "stays"},
        {"quota = 5K", "quota", "none",
         "quota \"5K\" is not 1 to 2^62 bytes (suffix k M G T or Ki Mi Gi Ti); the default (none) "
         "stays"},
        {"quota = 5 G", "quota", "none",
         "quota \"5 G\" is not 1 to 2^62 bytes (suffix k M G T or Ki Mi Gi Ti); the default (none) "
         "stays"},
        {"quota = G", "quota", "none",
         "quota \"G\" is not 1 to 2^62 bytes (suffix k M G T or Ki Mi Gi Ti); the default (none) "
         "stays"},
        {"quota = 5KiB", "quota", "none",
         "quota \"5KiB\" is not 1 to 2^62 bytes (suffix k M G T or Ki Mi Gi Ti); the default "
         "(none) stays"},
        {"days = utc", "days", "utc", ""},
        {"days = local", "days", "local", ""},
        {"days = UTC", "days", "local",
         "days \"UTC\" is not local or utc; the default local stays"},
        {"link-receive = 1000", "link-receive", "1000", ""},
        {"link-receive = 100000000000", "link-receive", "100000000000", ""},
        {"link-receive = 999", "link-receive", "1000000",
         "link-receive \"999\" is not 1000 to 100000000000 bytes a second; the default 1000000 "
         "stays"},
        {"link-receive = 100000000001", "link-receive", "1000000",
         "link-receive \"100000000001\" is not 1000 to 100000000000 bytes a second; "
         "the default 1000000 stays"},
        {"link-transmit = 12500000", "link-transmit", "12500000", ""},
        {"link-transmit = 1M", "link-transmit", "128000",
         "link-transmit \"1M\" is not 1000 to 100000000000 bytes a second; the default 128000 "
         "stays"},
        {"alert-cpu = 95", "alert-cpu", "95", ""},
        {"alert-cpu = 200", "alert-cpu", "200", ""},
        {"alert-cpu = 201", "alert-cpu", "80", "alert-cpu \"201\" is not 1 to 200 degrees; the default 80 stays"},
        {"alert-cpu = 0", "alert-cpu", "80", "alert-cpu \"0\" is not 1 to 200 degrees; the default 80 stays"},
        {"alert-board = 55", "alert-board", "55", ""},
        {"alert-board = -5", "alert-board", "60",
         "alert-board \"-5\" is not 1 to 200 degrees; the default 60 stays"},
        {"alert-temp3 = 1", "alert-temp3", "1", ""},
        {"alert-temp3 = 70C", "alert-temp3", "70",
         "alert-temp3 \"70C\" is not 1 to 200 degrees; the default 70 stays"},
        {"alert-fan = no", "alert-fan", "no", ""},
        {"alert-fan = off", "alert-fan", "yes", "alert-fan \"off\" is not yes or no; the default yes stays"},
        {"alert-client = yes", "alert-client", "yes", ""},
        {"alert-client = Yes", "alert-client", "no",
         "alert-client \"Yes\" is not yes or no; the default no stays"},
        {"alert-link-down = 1", "alert-link-down", "1", ""},
        {"alert-link-down = 10080", "alert-link-down", "10080", ""},
        {"alert-link-down = 10081", "alert-link-down", "10",
         "alert-link-down \"10081\" is not 1 to 10080 minutes; the default 10 stays"},
        {"alert-stale = 60", "alert-stale", "60", ""},
        {"alert-stale = 59", "alert-stale", "300",
         "alert-stale \"59\" is not 60 to 604800 seconds; the default 300 stays"},
        {"alert-command = curl -sf -d @- ntfy.sh/x", "alert-command", "curl -sf -d @- ntfy.sh/x", ""},
        {"alert-heartbeat =  curl -fsS 'https://hc.example/p?a=1'  ", "alert-heartbeat",
         "curl -fsS 'https://hc.example/p?a=1'", ""},
        {"alert-command =", "alert-command", "", ""},
        {"# interface = eth7", "interface", "ppp0", ""},
        {"   ", "interface", "ppp0", ""},
        {"colour = red", "interface", "ppp0", "unknown key \"colour\"; it is left out"},
        {"Interface = eth7", "interface", "ppp0", "unknown key \"Interface\"; it is left out"},
        {"interface eth7", "interface", "ppp0", "not a \"key = value\" line; it is left out"},
        {"interface = eth7 # the link", "interface", "ppp0",
         "interface \"eth7 # the link\" is not 1 to 15 of A-Z a-z 0-9 . _ -, not first a -; the default ppp0 "
         "stays"},
        // A value that would reach a terminal is shown without its controls.
        {"days = \x1b[2J", "days", "local",
         "days \"?[2J\" is not local or utc; the default local stays"},
    };
    TempDir dir;
    const std::string path = dir / "panel.conf";
    for (const auto& c : cases) {
        for (const char* end : {"\n", "\r\n", ""}) {
            sandbox::WriteFile(path, std::string(c.line) + end);
            const Loaded loaded = Load(path);
            EXPECT_EQ(Field(loaded.settings, c.key), c.value) << c.line;
            std::vector<std::string> want;
            if (*c.problem != '\0') want.push_back(path + ":1: " + c.problem);
            EXPECT_EQ(loaded.problems, want) << c.line;
        }
    }
}

TEST(LoadSettings, AWholeFileTheLaterOfTwoLinesWinsAndLinesAreNumbered) {
    TempDir dir;
    const std::string path = dir / "panel.conf";
    sandbox::WriteFile(path,
                       "# the owner's link\n"
                       "\n"
                       "interface = eth1\n"
                       "link-receive = 12500000\n"
                       "link-transmit = 2500000\n"
                       "month-start = 40\n"
                       "quota = 1Ti\n"
                       "days = utc\n"
                       "interface = eth2\n"
                       "month-start = 15\n"
                       "speed = 3\n");
    const Loaded loaded = Load(path);
    EXPECT_EQ(loaded.settings.interface, "eth2");
    EXPECT_EQ(loaded.settings.month_start, 15);
    EXPECT_EQ(loaded.settings.quota, std::int64_t{1} << 40);
    EXPECT_TRUE(loaded.settings.days_utc);
    EXPECT_EQ(loaded.settings.link_receive, 12500000);
    EXPECT_EQ(loaded.settings.link_transmit, 2500000);
    EXPECT_EQ(loaded.problems,
              (std::vector<std::string>{
                  path + ":6: month-start \"40\" is not a day from 1 to 28; the default 1 stays",
                  path + ":11: unknown key \"speed\"; it is left out"}));
    // Without a list of problems, the same settings.
    EXPECT_EQ(common::LoadSettings(path).interface, "eth2");
}

TEST(LoadSettings, ALineOverTheLimitIsLeftOutWhateverItsLength) {
    TempDir dir;
    const std::string path = dir / "panel.conf";
    const std::string head = "interface = eth7 ";
    const std::string at_limit = head + std::string(255 - head.size(), ' ');
    for (const char* end : {"\n", "\r\n"}) {
        sandbox::WriteFile(path, at_limit + end + "days = utc\n");
        Loaded loaded = Load(path);
        EXPECT_EQ(loaded.settings.interface, "eth7");
        EXPECT_TRUE(loaded.problems.empty());

        for (std::size_t extra : {std::size_t{1}, std::size_t{5000}, std::size_t{100000}}) {
            sandbox::WriteFile(path, at_limit + std::string(extra, 'x') + end + "days = utc\n");
            loaded = Load(path);
            EXPECT_EQ(loaded.settings.interface, "ppp0") << extra;
            EXPECT_TRUE(loaded.settings.days_utc) << extra;
            EXPECT_EQ(
                loaded.problems,
                std::vector<std::string>{path + ":1: longer than 255 characters; it is left out"})
                << extra;
        }
    }
}

TEST(LoadSettings, NoFileEveryDefaultAndAnythingButAFileOneProblem) {
    TempDir dir;
    Loaded loaded = Load(dir / "absent");
    ExpectDefaults(loaded.settings);
    EXPECT_TRUE(loaded.problems.empty());

    // A FIFO with no writer: never waited on.
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    loaded = Load(fifo);
    ExpectDefaults(loaded.settings);
    EXPECT_EQ(loaded.problems,
              std::vector<std::string>{fifo + ":0: not a regular file; every default stays"});

    loaded = Load("/dev/null");
    ExpectDefaults(loaded.settings);
    EXPECT_EQ(loaded.problems,
              std::vector<std::string>{"/dev/null:0: not a regular file; every default stays"});

    loaded = Load(dir.path());
    ExpectDefaults(loaded.settings);
    EXPECT_EQ(loaded.problems,
              std::vector<std::string>{dir.path() +
                                       ":0: a folder, not a regular file; every default stays"});

    // A link is followed; one to nothing is no file.
    sandbox::WriteFile(dir / "real", "days = utc\n");
    ASSERT_EQ(::symlink((dir / "real").c_str(), (dir / "link").c_str()), 0);
    loaded = Load(dir / "link");
    EXPECT_TRUE(loaded.settings.days_utc);
    EXPECT_TRUE(loaded.problems.empty());
    ASSERT_EQ(::symlink((dir / "gone").c_str(), (dir / "dangling").c_str()), 0);
    loaded = Load(dir / "dangling");
    ExpectDefaults(loaded.settings);
    EXPECT_TRUE(loaded.problems.empty());

    // A path through a plain file.
    loaded = Load(dir / "real/below");
    ExpectDefaults(loaded.settings);
    EXPECT_EQ(loaded.problems, std::vector<std::string>{
                                   (dir / "real/below") +
                                   ":0: cannot be opened (Not a directory); every default stays"});
}

}  // namespace
