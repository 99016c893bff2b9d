// Runs the sandboxed statuspage against fake tools and fixture files.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <vector>

#include "common/layout.h"
#include "tests/support/sandbox.h"

namespace {
namespace fs = std::filesystem;
using sandbox::Path;

// One marker a line, in the order PageOf puts its arguments together. The brackets round the
// traffic line make an empty value and leading blanks show in the comparison.
const char kTemplate[] =
    "<p>###(SETIRUNNING)</p>\n###(SETIPROG)\n###(SETIUNITS)\n[###(NETTRAN)]\n###(UPTIME)\n"
    "###(UPTIMETOTAL)\n###(UPTIMEIDLE)\n###(TEMPERATURE1)\n###(TEMPERATURE2)\n"
    "###(TEMPERATURE3)\n###(CPURPM)\n";

// The quotes round OUT keep the shell from expanding anything in the report. Of these lines the
// page takes the one with "RX bytes", not the packet line above it.
const char kIfconfigUp[] =
    "cat <<'OUT'\n"
    "ppp0      Link encap:Point-to-Point Protocol\n"
    "          RX packets:1234 errors:0 dropped:0 overruns:0 frame:0\n"
    "          RX bytes:123456 (120.5 KiB)  TX bytes:65432 (63.8 KiB)\n"
    "OUT";

// The readings expected from this are 45, 32, 40 and 2700. Neither the limit of +60 nor the 3 in
// the label temp3 may be taken for a reading.
const char kSensors[] =
    "cat <<'OUT'\n"
    "CPU Temp:   +45.5 C  (high = +60 C)\n"
    "M/B Temp:   +32.0 C\n"
    "temp3:      +40.0 C\n"
    "CPU Fan:    2700 RPM\n"
    "OUT";

// The name without the sandbox's root; it goes through Path before a test touches the file.
const std::string kPage = std::string(common::layout::kWebDir) + "index.htm";

class StatusPage : public ::testing::Test {
  protected:
    void SetUp() override {
        sandbox::Reset();
        sandbox::FakeTool(
            "ps", "echo '  PID TTY          TIME CMD'; echo ' 4242 ?  01:02:03 setiathome-4.18'");
        sandbox::FakeTool("ifconfig", kIfconfigUp);
        sandbox::WriteScript(Path("/usr/local/bin/sensors"), kSensors);
        // The progress is a fraction here and a percentage on the page: 0.5 becomes 50.000.
        sandbox::WriteFile(Path(std::string(common::layout::kSetiDir) + "state.sah"),
                           "<state>\nprog=0.5\n</state>\n");
        sandbox::WriteFile(Path(std::string(common::layout::kSetiDir) + "user_info.sah"),
                           "name=x\nnresults=42\n");
        // 93784.47 is 86400 + 2 * 3600 + 3 * 60 + 4.47, hence the "01d 02h 03m 04s." that PageOf
        // expects.
        sandbox::WriteFile(Path("/proc/uptime"), "93784.47 180000.25\n");
        sandbox::WriteFile(Path(std::string(common::layout::kTemplateDir) + "index.htm"),
                           kTemplate);
    }

    sandbox::RunResult RunIt() { return sandbox::Run(sandbox::Program("statuspage")); }
    // At one moment every time, for runs whose collected values are compared whole.
    sandbox::RunResult RunFrozen() {
        return sandbox::Run(sandbox::Program("statuspage"),
                            {.args = {}, .frozen_clock = "2026-12-24 16:48:40"});
    }

    std::string Page() { return sandbox::ReadFile(Path(kPage)); }

    // The uptime lines are fixed because they come from the fixture's uptime file. The last
    // argument holds four lines with their line ends: three temperatures, then the fan speed.
    static std::string PageOf(const std::string& state, const std::string& prog,
                              const std::string& units, const std::string& net,
                              const std::string& temps) {
        return "<p>" + state + "</p>\n" + prog + "\n" + units + "\n[" + net +
               "]\n01d 02h 03m 04s.\n93784.470\n180000.250\n" + temps;
    }
};

// The leading blanks belong to the expected value: a line in this layout is shown as the tool
// printed it.
const std::string kNetLine = "          RX bytes:123456 (120.5 KiB)  TX bytes:65432 (63.8 KiB)";

TEST_F(StatusPage, FillsEveryMarkerFromTheProbes) {
    sandbox::RunResult r = RunIt();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Page(), PageOf("RUNNING", "50.000", "42", kNetLine, "45\n32\n40\n2700\n"));
    // Thirty characters are the header line (14), its value line (8) and the key SETIPROG (8).
    // That shows where the file starts without fixing later values that depend on the clock and
    // the machine.
    EXPECT_EQ(sandbox::ReadFile(Path("/tmp/collect.txt")).substr(0, 30),
              "SETIRUNNING,1\nRUNNING\nSETIPROG");
}

TEST_F(StatusPage, ClientStoppedOrHalfPresentShowsStopped) {
    // The client counts as running when its process and both of its files are there. With one of
    // them gone, progress and units are zero too, even if the file that is left still holds its
    // number. The other readings stay as they were.
    const struct {
        const char* what;
        std::string ps;            // the fake ps, when it changes
        const char* missing_file;  // a client file removed, when any
    } cases[] = {
        {"client not running", "echo '  PID TTY          TIME CMD'; echo '    1 ?  00:00:01 init'",
         nullptr},
        {"no user file", "", "user_info.sah"},
        {"no state file", "", "state.sah"},
    };
    for (const auto& c : cases) {
        // Brings back the file the previous case removed and the ps it replaced.
        SetUp();
        if (!c.ps.empty()) sandbox::FakeTool("ps", c.ps);
        if (c.missing_file)
            fs::remove(Path(std::string(common::layout::kSetiDir) + c.missing_file));
        EXPECT_EQ(RunIt().status, 0) << c.what;
        EXPECT_EQ(Page(), PageOf("STOPPED", "0.000", "0", kNetLine, "45\n32\n40\n2700\n"))
            << c.what;
    }
}

TEST_F(StatusPage, ClientFilesWithoutTheirNumbersGiveZero) {
    // The blank after 0.5 is enough to make the text no number, so the progress is 0.000 and not
    // 50.000. The state stays RUNNING because the files exist, whatever they hold.
    sandbox::WriteFile(Path(std::string(common::layout::kSetiDir) + "state.sah"), "prog=0.5 \n");
    sandbox::WriteFile(Path(std::string(common::layout::kSetiDir) + "user_info.sah"), "name=x\n");
    RunIt();
    EXPECT_EQ(Page(), PageOf("RUNNING", "0.000", "0", kNetLine, "45\n32\n40\n2700\n"));
}

TEST_F(StatusPage, MissingOrPartialSensorReportGivesMinusOne) {
    // -1 stands for a missing line as well as for a line without digits, such as "n/a". A fan at 0
    // RPM is a real reading and stays 0, and -5.0 shows as 5 because the sign is not read.
    const struct {
        const char* what;
        const char* sensors;  // the tool's script; none when null
        const char* temps;
    } cases[] = {
        {"no sensors tool", nullptr, "-1\n-1\n-1\n-1\n"},
        {"partial report", "echo 'CPU Temp: -5.0 C'; echo 'M/B Temp: n/a'; echo 'CPU Fan: 0 RPM'",
         "5\n-1\n-1\n0\n"},
        // The sensors wrapper's report, its fan line indented.
        {"wrapper report",
         "echo 'CPU Temp:    +47.0 C'; echo 'M/B Temp:    +31.0 C'; echo 'temp3:       +39.0 C';"
         "echo ' CPU Fan:    2721 RPM'",
         "47\n31\n39\n2721\n"},
    };
    for (const auto& c : cases) {
        SetUp();
        // SetUp has just installed the full report, so the case without a tool has to delete it.
        if (c.sensors)
            sandbox::WriteScript(Path("/usr/local/bin/sensors"), c.sensors);
        else
            fs::remove(Path("/usr/local/bin/sensors"));
        EXPECT_EQ(RunIt().status, 0) << c.what;
        EXPECT_EQ(Page(), PageOf("RUNNING", "50.000", "42", kNetLine, c.temps)) << c.what;
    }
}

// A tool's text reaches the page as text: a traffic line with markup in it
// is escaped, in the old layout and in today's, and the template around it
// stays markup.
TEST_F(StatusPage, MarkupFromAToolReachesThePageAsText) {
    const struct {
        const char* what;
        std::string report;
        std::string net_line;
    } cases[] = {
        {"old layout", "ppp0 Link\nRX bytes:1 TX bytes:2 <script>alert(\"x\" & 1)</script>\n",
         "RX bytes:1 TX bytes:2 &lt;script&gt;alert(&quot;x&quot; &amp; 1)&lt;/script&gt;"},
        {"today's layout",
         "ppp0: flags=4305<UP>\n  RX packets 1 bytes 5 <img src=x onerror=\"go()\">\n"
         "  TX packets 1 bytes 6 </p>\n",
         "RX packets 1 bytes 5 &lt;img src=x onerror=&quot;go()&quot;&gt;  "
         "TX packets 1 bytes 6 &lt;/p&gt;"},
    };
    for (const auto& c : cases) {
        SetUp();
        // The reports end with a line end, which puts the closing OUT on a line of its own; the
        // shell would not recognise it otherwise.
        sandbox::FakeTool("ifconfig", "cat <<'OUT'\n" + c.report + "OUT");
        ASSERT_EQ(RunIt().status, 0) << c.what;
        EXPECT_EQ(Page(), PageOf("RUNNING", "50.000", "42", c.net_line, "45\n32\n40\n2700\n"))
            << c.what;
        // The collected values keep the tool's text as it was.
        EXPECT_NE(sandbox::ReadFile(Path("/tmp/collect.txt")).find("bytes"), std::string::npos);
    }
}

TEST_F(StatusPage, InterfaceDownLeavesTheTrafficLineEmpty) {
    // The message goes to standard error and must not turn up between the brackets. A missing
    // interface empties this one value and leaves the rest of the page alone.
    sandbox::FakeTool("ifconfig",
                      "echo 'ppp0: error fetching interface information: Device not found' >&2");
    RunIt();
    EXPECT_EQ(Page(), PageOf("RUNNING", "50.000", "42", "", "45\n32\n40\n2700\n"));
}

TEST_F(StatusPage, TodaysInterfaceReportGivesThePacketLines) {
    const std::string head =
        "ppp0: flags=4305<UP,POINTOPOINT,RUNNING,NOARP,MULTICAST>  mtu 1492\n"
        "        inet 10.64.0.2  netmask 255.255.255.255  destination 10.64.0.1\n";
    // The blank and tab at the end of this line, like the tab before the transmit line, must be
    // gone from the page: the two lines are trimmed and then joined with two blanks.
    const std::string rx = "        RX packets 1146  bytes 1636488 (1.5 MiB)\t \n";
    const std::string rx_errors = "        RX errors 0  dropped 0  overruns 0  frame 0\n";
    const std::string tx = "\t TX packets 1153  bytes 1639992 (1.5 MiB)\n";
    // The receive line leads: alone it is shown, while a transmit line alone gives an empty value.
    // "RX packets:" with its colon is the old packet line and does not count. Once "RX bytes:"
    // occurs, that line is taken as it stands, leading blanks included, and the packet lines are
    // ignored.
    const struct {
        const char* what;
        std::string report;
        std::string net_line;
    } cases[] = {
        {"both lines", head + rx + rx_errors + tx,
         "RX packets 1146  bytes 1636488 (1.5 MiB)  TX packets 1153  bytes 1639992 (1.5 MiB)"},
        {"receive line only", head + rx + rx_errors, "RX packets 1146  bytes 1636488 (1.5 MiB)"},
        {"transmit line only", head + tx, ""},
        {"old packet line", head + "  RX packets:10455 errors:0\n" + tx, ""},
        {"the old label decides", head + rx + "  RX bytes:1 (1 B)  TX bytes:2 (2 B)\n" + tx,
         "  RX bytes:1 (1 B)  TX bytes:2 (2 B)"},
    };
    for (const auto& c : cases) {
        SetUp();
        sandbox::FakeTool("ifconfig", "cat <<'OUT'\n" + c.report + "OUT");
        RunIt();
        EXPECT_EQ(Page(), PageOf("RUNNING", "50.000", "42", c.net_line, "45\n32\n40\n2700\n"))
            << c.what;
    }
}

TEST_F(StatusPage, MissingWebDirectoryEndsTheRunWithARuntimeError) {
    fs::remove_all(Path(common::layout::kWebDir));
    sandbox::RunResult r = RunIt();
    // The exit status is the system's error number, and the message carries the same number:
    // ENOENT is 2.
    EXPECT_EQ(r.status, ENOENT);
    EXPECT_TRUE(r.out.starts_with("Runtime error 2 ")) << r.out;
    // One line end means one message, with nothing printed before or after it.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
}

TEST_F(StatusPage, FailedRunsKeepThePreviousPage) {
    // The later comparisons need a good page to start from, so the test stops here if there is
    // none.
    ASSERT_EQ(RunIt().status, 0);
    const std::string good = Page();

    // The first line is sound and the second is not, so the run fails when part of the page has
    // already been rendered. The old page can survive that only if the new one does not replace it
    // before it is complete.
    sandbox::WriteFile(Path(std::string(common::layout::kTemplateDir) + "index.htm"),
                       "###(SETIRUNNING)\ntext ###(\n");
    sandbox::RunResult r = RunIt();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "fatal error : collect mismatch!\n");
    EXPECT_EQ(Page(), good);

    // Now the template cannot be opened at all: a different failure with a different message, and
    // again the old page must stay.
    fs::remove(Path(std::string(common::layout::kTemplateDir) + "index.htm"));
    r = RunIt();
    EXPECT_EQ(r.status, ENOENT);
    EXPECT_TRUE(r.out.starts_with("Runtime error 2 ")) << r.out;
    EXPECT_EQ(Page(), good);

    // Nothing half-written is left beside the page.
    EXPECT_EQ(std::distance(fs::directory_iterator(Path(common::layout::kWebDir)),
                            fs::directory_iterator()),
              1);
}

TEST_F(StatusPage, UnreadableUptimeStopsBeforeTheCollectedValuesAreRewritten) {
    // A recognisable old text shows whether the run got as far as writing its values. The uptime
    // is read before that, so the failed read leaves this file untouched.
    sandbox::WriteFile(Path("/tmp/collect.txt"), "previous\n");
    sandbox::WriteFile(Path("/proc/uptime"), "up for ages\n");
    sandbox::RunResult r = RunIt();
    // EIO is 5, the number in the message.
    EXPECT_EQ(r.status, EIO);
    EXPECT_EQ(r.out, "Runtime error 5 at read number from " + Path("/proc/uptime") + "\n");
    EXPECT_EQ(sandbox::ReadFile(Path("/tmp/collect.txt")), "previous\n");
    // No page existed before, and a run that stops at the probes must not create one.
    EXPECT_FALSE(sandbox::Exists(Path(kPage)));
}

TEST_F(StatusPage, LinksPlantedAtTheScratchNamesAreReplacedNotFollowed) {
    // This file stands in for something valuable: if the program wrote through one of the links
    // below, its text would change.
    const std::string victim = Path(std::string(common::layout::kHome) + "/victim");
    sandbox::WriteFile(victim, "precious\n");
    for (const char* name : {"/tmp/mxptmp", "/tmp/mxntmp", "/tmp/mxmain_sen"}) {
        fs::create_symlink(victim, Path(name));
    }
    fs::create_hard_link(victim, Path("/tmp/collect.txt"));
    EXPECT_EQ(RunIt().status, 0);
    EXPECT_EQ(sandbox::ReadFile(victim), "precious\n");
    for (const char* name : {"/tmp/mxptmp", "/tmp/mxntmp", "/tmp/mxmain_sen", "/tmp/collect.txt"}) {
        EXPECT_FALSE(fs::is_symlink(Path(name))) << name;
    }
    EXPECT_EQ(Page(), PageOf("RUNNING", "50.000", "42", kNetLine, "45\n32\n40\n2700\n"));
}

}  // namespace

namespace {

TEST_F(StatusPage, TheShippedTemplateShowsEveryValue) {
    const std::string shipped =
        sandbox::ReadFile(MOXBREL_SOURCE_DIR "/statuspage/template/index.htm");
    sandbox::WriteFile(Path(std::string(common::layout::kTemplateDir) + "index.htm"), shipped);
    // The clock below stands at 1798130920, so this stamp is 120 seconds old. With no temperature
    // log the other age is -1, and the page must carry the class "stale" although the traffic log
    // is recent.
    sandbox::WriteFile(Path(std::string(common::layout::kTrafficLog)), "1798130800 5 6\n");
    ASSERT_EQ(sandbox::Run(sandbox::Program("statuspage"),
                           {.args = {}, .frozen_clock = "2026-12-24 16:48:40"})
                  .status,
              0);
    std::string page = Page();
    // A line has its first marker filled and a second one left as text, so this also fails if the
    // template puts two on one line.
    EXPECT_EQ(page.find("###"), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    for (const std::string& value : std::vector<std::string>{
             "01d 02h 03m 04s.", "93784.470", "180000.250", "RUNNING", "50.000", "42", "45", "32",
             "40", "2700", kNetLine, "120", "-1"}) {
        // With line ends on both sides a short value such as "42" or "-1" cannot be found inside a
        // longer number or text.
        EXPECT_NE(page.find("\n" + value + "\n"), std::string::npos) << value;
    }
    // The buffer is zeroed and its last byte withheld, so the name is terminated even if it fills
    // the space.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    for (const std::string& line :
         {"<title>" + std::string(host) + " status</title>", "<h1>" + std::string(host) + "</h1>",
          std::string("Updated 2026-12-24 16:48:40 UTC"), std::string("<body class=\"stale\">")}) {
        EXPECT_NE(page.find(line), std::string::npos) << line;
    }
    // No template line reaches the cut at 255 characters.
    std::istringstream lines(shipped);
    // A line below 200 characters can grow by at least 56 before the cut, which leaves room for
    // the value that replaces its marker.
    for (std::string line; std::getline(lines, line);)
        EXPECT_LT(line.size(), 200u) << line;
}

}  // namespace

namespace {

// The five records of the page's freshness, the file's lines 23 to 32.
std::string FreshnessRecords(const std::string& net_age, const std::string& temp_age,
                             const std::string& freshness) {
    // The program reports the name of the machine it runs on, so the expected text has to ask for
    // it as well.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return "UPDATED,1\n2026-12-24 16:48:40 UTC\nHOSTNAME,1\n" + std::string(host) + "\nNETAGE,1\n" +
           net_age + "\nTEMPAGE,1\n" + temp_age + "\nFRESHNESS,1\n" + freshness + "\n";
}

TEST_F(StatusPage, TellsHowOldTheNewestSamplesAre) {
    const std::string net_log = Path(std::string(common::layout::kTrafficLog));
    const std::string temp_log = Path(std::string(common::layout::kTemperatureLog));
    // The clock stands at 2026-12-24 16:48:40 UTC, 1798130920.
    const struct {
        const char* what;
        const char* net;   // the traffic log; none when null
        const char* temp;  // the temperature log; none when null
        const char* net_age;
        const char* temp_age;
        const char* freshness;
    } cases[] = {
        {"both a minute old", "1798130800 5 6\n1798130860 -1 -1\n", "1798130890 45 32 40\n", "60",
         "30", "fresh"},
        {"at the border", "1798130740 5 6\n", "1798130740 45 32 40\n", "180", "180", "fresh"},
        {"the traffic log a second too old", "1798130739 5 6\n", "1798130900 45 32 40\n", "181",
         "20", "stale"},
        {"no traffic log", nullptr, "1798130900 45 32 40\n", "-1", "20", "stale"},
        {"no logs at all", nullptr, nullptr, "-1", "-1", "stale"},
        {"a line still being written", "1798130800 5 6\n17981309", "1798130900 45 32\n", "120",
         "20", "fresh"},
        {"stamps ahead of the clock", "1798131000 5 6\n", "1798130900 45 32 40\n", "-80", "20",
         "stale"},
        {"no stamp on the last line", "1798130800 5 6\nhello\n", "1798130900 45 32 40\n", "-1",
         "20", "stale"},
    };
    for (const auto& c : cases) {
        SetUp();
        if (c.net) sandbox::WriteFile(net_log, c.net);
        if (c.temp) sandbox::WriteFile(temp_log, c.temp);
        sandbox::RunResult r = sandbox::Run(sandbox::Program("statuspage"),
                                            {.args = {}, .frozen_clock = "2026-12-24 16:48:40"});
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        std::string collected = sandbox::ReadFile(Path("/tmp/collect.txt"));
        EXPECT_TRUE(collected.starts_with("SETIRUNNING,1\nRUNNING\n")) << c.what;
        // The glance's sixteen records follow them.
        EXPECT_NE(
            collected.find(FreshnessRecords(c.net_age, c.temp_age, c.freshness) + "LINKSTATE,1\n"),
            std::string::npos)
            << c.what << "\n"
            << collected;
        EXPECT_EQ(std::count(collected.begin(), collected.end(), '\n'), 64) << c.what;
        // A template of today's eleven keys gives today's page.
        EXPECT_EQ(Page(), PageOf("RUNNING", "50.000", "42", kNetLine, "45\n32\n40\n2700\n"))
            << c.what;
    }
}

// A template stored before the glance names none of its keys: a run whose
// glance has something to tell gives the same page to the byte as one whose
// glance is empty. Both logs end alike, so every other value is the same;
// only the lines before differ.
TEST_F(StatusPage, AStoredTemplateWithoutTheGlanceRendersAsBefore) {
    const std::string net_log = Path(std::string(common::layout::kTrafficLog));
    const std::string temp_log = Path(std::string(common::layout::kTemperatureLog));
    const std::string tpl = Path(std::string(common::layout::kTemplateDir) + "index.htm");
    // The clock stands at 2026-12-24 16:48:40 UTC, 1798130920.
    const std::string last_traffic = "1798130860 5000000 600000\n";
    const std::string last_temps = "1798130860 45 32 40\n";
    std::string traffic, temps;
    for (std::int64_t t = 1798130860 - 3000 * 60, rx = 0; t < 1798130860; t += 60, rx += 1000)
        traffic +=
            std::to_string(t) + " " + std::to_string(rx) + " " + std::to_string(rx / 10) + "\n";
    for (std::int64_t t = 1798070400; t < 1798130860; t += 600)
        temps += std::to_string(t) + " 70 33 41\n";
    const auto page_of = [&](const std::string& template_text, const std::string& net,
                             const std::string& temp) {
        sandbox::WriteFile(tpl, template_text);
        sandbox::WriteFile(net_log, net);
        sandbox::WriteFile(temp_log, temp);
        EXPECT_EQ(sandbox::Run(sandbox::Program("statuspage"),
                               {.args = {}, .frozen_clock = "2026-12-24 16:48:40"})
                      .status,
                  0);
        return std::make_pair(Page(), sandbox::ReadFile(Path("/tmp/collect.txt")));
    };
    const std::string stored =
        sandbox::ReadFile(MOXBREL_SOURCE_DIR "/tests/statuspage/stored-index.htm");
    const std::string shipped =
        sandbox::ReadFile(MOXBREL_SOURCE_DIR "/statuspage/template/index.htm");
    const auto [stored_empty, collected_empty] = page_of(stored, last_traffic, last_temps);
    const auto [stored_full, collected_full] =
        page_of(stored, traffic + last_traffic, temps + last_temps);
    // The glance did differ: today's totals and the hottest reading.
    EXPECT_NE(collected_empty, collected_full);
    EXPECT_NE(collected_full.find("\nTEMPHIGH,1\n70 \u00B0C (CPU) at "), std::string::npos)
        << collected_full;
    EXPECT_EQ(stored_full, stored_empty);
    EXPECT_EQ(stored_full.find("###"), std::string::npos);
    // The shipped template shows it.
    EXPECT_NE(page_of(shipped, last_traffic, last_temps).first,
              page_of(shipped, traffic + last_traffic, temps + last_temps).first);
}

TEST_F(StatusPage, OddLogsOnlyMakeThePageStale) {
    const std::string net_log = Path(std::string(common::layout::kTrafficLog));
    const std::string temp_log = Path(std::string(common::layout::kTemperatureLog));
    // This log is 20 seconds old in each case, so whether the page is fresh depends on the traffic
    // log alone.
    sandbox::WriteFile(temp_log, "1798130900 45 32 40\n");
    const struct {
        const char* what;
        // The cases differ in what kind of thing stands at the log's name, not in its text, so
        // each brings its own step to create it.
        std::function<void()> make;
    } cases[] = {
        {"a directory", [&] { fs::create_directory(net_log); }},
        {"a FIFO without a writer", [&] { ASSERT_EQ(::mkfifo(net_log.c_str(), 0600), 0); }},
        {"a link to nowhere", [&] { fs::create_symlink(Path("/nowhere"), net_log); }},
        {"unreadable",
         [&] {
             sandbox::WriteFile(net_log, "1798130900 5 6\n");
             fs::permissions(net_log, fs::perms::none);
         }},
    };
    for (const auto& c : cases) {
        // SetUp is not called between cases here, so the directory, FIFO or link of the case
        // before must go first; otherwise the next one could not be created under the same name.
        fs::remove_all(net_log);
        c.make();
        sandbox::WriteFile(Path(std::string(common::layout::kTemplateDir) + "index.htm"),
                           "###(NETAGE)\n###(TEMPAGE)\n###(FRESHNESS)\n");
        // With the FIFO this call also shows that the program does not wait for a writer: an open
        // that blocked would keep the run from ending.
        sandbox::RunResult r = sandbox::Run(sandbox::Program("statuspage"),
                                            {.args = {}, .frozen_clock = "2026-12-24 16:48:40"});
        // A log that cannot be read is no failure of the run: the status stays 0, nothing is
        // printed, and just the age and the freshness tell of it.
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        // Root reads a file without read permission all the same.
        const std::string net_age =
            c.what == std::string("unreadable") && ::geteuid() == 0 ? "20" : "-1";
        EXPECT_EQ(Page(), net_age + "\n20\n" + (net_age == "-1" ? "stale" : "fresh") + "\n")
            << c.what;
    }
    // Takes away the file without permissions that the last case left at the log's name.
    fs::remove_all(net_log);
}

}  // namespace

namespace {

const std::string kSettings = Path(std::string(common::layout::kSettings));

// The owner's settings: the interface's report is the one the page shows.
TEST_F(StatusPage, TheSettingsNameTheInterface) {
    sandbox::FakeTool("ifconfig", std::string("[ \"$1\" = eth7 ] || exit 1\n") + kIfconfigUp);
    sandbox::RunResult r = RunIt();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Page(), PageOf("RUNNING", "50.000", "42", "", "45\n32\n40\n2700\n"));

    sandbox::WriteFile(kSettings, "interface = eth7\n");
    r = RunIt();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Page(), PageOf("RUNNING", "50.000", "42", kNetLine, "45\n32\n40\n2700\n"));
}

// A bad line is shown on the page, as text, and the page is made with the
// defaults all the same; a template that names no such value is filled as
// it always was, and without problems the value is empty and the collected
// values are as they always were.
TEST_F(StatusPage, TheSettingsProblemsAreShownAndThePageIsStillMade) {
    const std::string tpl = std::string(common::layout::kTemplateDir) + "index.htm";
    const std::string with_problems = std::string(kTemplate) + "<p>###(SETTINGS)</p>\n";
    const std::string page = PageOf("RUNNING", "50.000", "42", kNetLine, "45\n32\n40\n2700\n");

    sandbox::WriteFile(Path(tpl), with_problems);
    sandbox::RunResult r = RunFrozen();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Page(), page + "<p></p>\n");
    const std::string clean = sandbox::ReadFile(Path("/tmp/collect.txt"));
    EXPECT_NE(clean.find("\nFRESHNESS,1\nstale\nLINKSTATE,1\n"), std::string::npos) << clean;
    EXPECT_EQ(std::count(clean.begin(), clean.end(), '\n'), 64) << clean;

    sandbox::WriteFile(kSettings, "interface = eth0\nmonth-start = 31\n<b>red</b> = yes\n");
    sandbox::FakeTool("ifconfig", std::string("[ \"$1\" = eth0 ] || exit 1\n") + kIfconfigUp);
    r = RunFrozen();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    const std::string problems =
        kSettings + ":2: month-start \"31\" is not a day from 1 to 28; the default 1 stays; " +
        kSettings + ":3: unknown key \"<b>red</b>\"; it is left out";
    EXPECT_EQ(sandbox::ReadFile(Path("/tmp/collect.txt")), clean + "SETTINGS,1\n" + problems + "\n");
    // The page's line is cut at 255 characters, as every line of a page.
    EXPECT_TRUE(Page().starts_with(page + "<p>" + kSettings +
                                   ":2: month-start &quot;31&quot; is not a day from 1 to 28; "
                                   "the default 1 stays; "))
        << Page();

    // One problem whole, its markup as text.
    sandbox::FakeTool("ifconfig", kIfconfigUp);
    sandbox::WriteFile(kSettings, "<b>red</b> = yes\n");
    EXPECT_EQ(RunIt().status, 0);
    EXPECT_EQ(Page(), page + "<p>" + kSettings +
                          ":1: unknown key &quot;&lt;b&gt;red&lt;/b&gt;&quot;; it is left out</p>\n");

    sandbox::WriteFile(Path(tpl), kTemplate);
    EXPECT_EQ(RunIt().status, 0);
    EXPECT_EQ(Page(), page);

    // Not a file: one problem, every default.
    std::filesystem::remove(kSettings);
    ASSERT_EQ(::mkfifo(kSettings.c_str(), 0600), 0);
    sandbox::WriteFile(Path(tpl), with_problems);
    EXPECT_EQ(RunIt().status, 0);
    EXPECT_EQ(Page(), page + "<p>" + kSettings + ":0: not a regular file; every default stays</p>\n");
}

}  // namespace

namespace {

// mxalert's state file is input anyone may have put there: only a whole
// state of the run's own user shows, its text escaped; anything else (a
// link, a FIFO, a huge file, garbage) shows nothing and the page is made.
TEST_F(StatusPage, TheConditionsThatHoldShowFromMxalertsStateAlone) {
    const std::string tpl = std::string(common::layout::kTemplateDir) + "index.htm";
    sandbox::WriteFile(Path(tpl), std::string(kTemplate) + "<p>###(ALERTS)</p>\n");
    const std::string page = PageOf("RUNNING", "50.000", "42", kNetLine, "45\n32\n40\n2700\n");
    const std::string state = Path(common::layout::kAlertState);
    const std::string whole =
        "mxalert state 1\nnext 3\n"
        "condition cpu holding 1798859640 0 cpu temperature 83 °C, limit 80, since 2027-01-02 03:14 UTC\n"
        "condition link starting 1798859700 0 -\n"
        "condition fan clearing 1798859640 1798859760 cpu fan 0 <b>rpm</b>, since x\n"
        "end\n";
    const struct {
        const char* what;
        std::function<void()> lay;
        std::string shown;  // on the page, escaped
    } cases[] = {
        {"no state", [] {}, ""},
        {"a whole state", [&] { sandbox::WriteFile(state, whole); },
         "cpu temperature 83 °C, limit 80, since 2027-01-02 03:14 UTC; cpu fan 0 &lt;b&gt;rpm&lt;/b&gt;, since x"},
        {"torn", [&] { sandbox::WriteFile(state, whole.substr(0, whole.size() - 2)); }, ""},
        {"garbage", [&] { sandbox::WriteFile(state, "mxalert state 1\n\x1b[2J\nend\n"); }, ""},
        {"huge", [&] { sandbox::WriteFile(state, whole + std::string(100000, '#') + "\n"); }, ""},
        {"a link to a whole state",
         [&] {
             sandbox::WriteFile(state + ".real", whole);
             ASSERT_EQ(::symlink((state + ".real").c_str(), state.c_str()), 0);
         },
         ""},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(state.c_str(), 0600), 0); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(state.c_str());
        c.lay();
        const sandbox::RunResult r = RunIt();
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(Page(), page + "<p>" + c.shown + "</p>\n");
        const std::string collected = sandbox::ReadFile(Path("/tmp/collect.txt"));
        EXPECT_EQ(collected.find("ALERTS,1\n") != std::string::npos, !c.shown.empty()) << collected;
        ::unlink(state.c_str());
    }
}

}  // namespace
