// The sample template, filled by one sandbox cycle of the real programs, as
// headless Chromium shows it on a phone and on a desktop: every picture
// decodes at its size, nothing scrolls sideways, the stale warning shows
// exactly when the page is stale.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/layout.h"
#include "tests/support/sandbox.h"
#include "tests/support/skip.h"

namespace {
using sandbox::Path;

const char kChromium[] = "/usr/bin/chromium";
const char kMoment[] = "2026-12-24 16:48:40";  // the cycle's clock
const std::int64_t kNow = 1798130920;          // the same moment in epoch seconds
const std::string kProject = std::string(common::layout::kProjectDir) + "/";
const std::string kWeb = std::string(common::layout::kWebDir);

// What pagecheck.py reports of one view: "name value" lines; a picture's
// line is named after its src ("image net1.png").
using Facts = std::map<std::string, std::string>;

Facts View(const std::string& size, const std::vector<std::string>& flags,
           const std::string& page = "index.htm") {
    std::vector<std::string> args{MOXBREL_SOURCE_DIR "/tests/browser/pagecheck.py",
                                  Path(kWeb + page), size};
    args.insert(args.end(), flags.begin(), flags.end());
    sandbox::RunResult r = sandbox::Run("/usr/bin/python3", {.args = args, .frozen_clock = ""});
    EXPECT_EQ(r.status, 0) << "pagecheck.py " << size << " gave no report";
    Facts facts;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        std::size_t blank = line.find(' ');
        if (line.starts_with("image ") || line.starts_with("alt "))
            blank = line.find(' ', blank + 1);
        if (blank != std::string::npos) facts[line.substr(0, blank)] = line.substr(blank + 1);
    }
    return facts;
}

long Number(const Facts& facts, const std::string& name) {
    auto it = facts.find(name);
    return it == facts.end() ? -1 : std::stol(it->second);
}

// One value of "decoded=1 natural=620x140 ..." as text.
std::string Field(const std::string& line, const std::string& name) {
    std::size_t at = line.find(name + "=");
    if (at == std::string::npos) return "";
    at += name.size() + 1;
    return line.substr(at, line.find(' ', at) - at);
}

class SamplePage : public ::testing::Test {
  protected:
    void SetUp() override {
        sandbox::Reset();
        sandbox::FakeTool("ps", "echo '  PID TTY          TIME CMD'; echo ' 42 ? 1:02 setiathome'");
        sandbox::FakeTool("ifconfig",
                          "echo 'ppp0      Link encap:Point-to-Point Protocol'\n"
                          "echo '          RX bytes:900000000 (858.3 MiB)  TX bytes:90000000 "
                          "(85.8 MiB)'");
        sandbox::WriteScript(Path("/usr/local/bin/sensors"),
                             "echo 'CPU Temp:   +47.5 C'; echo 'M/B Temp:   +33.0 C';"
                             "echo 'temp3:      +41.0 C'; echo ' CPU Fan:    2721 RPM'");
        sandbox::WriteFile(Path(std::string(common::layout::kSetiDir) + "state.sah"),
                           "prog=0.417352\n");
        sandbox::WriteFile(Path(std::string(common::layout::kSetiDir) + "user_info.sah"),
                           "nresults=1312\n");
        sandbox::WriteFile(Path("/proc/uptime"), "383764.87 5616198.40\n");
        sandbox::WriteFile(Path(kProject + "data/index.htm"),
                           sandbox::ReadFile(MOXBREL_SOURCE_DIR "/statuspage/template/index.htm"));
        // 160 hours of traffic and today's temperatures, a line a minute up
        // to a minute before the cycle.
        std::string traffic, temperatures;
        std::int64_t rx = 0, tx = 0;
        for (std::int64_t t = kNow - 160 * 3600; t < kNow - 60; t += 60) {
            rx += 20000 + (t / 3600 % 24 >= 18 ? 600000 : 60000) + t % 7 * 1000;
            tx += 5000 + (t / 3600 % 24 >= 18 ? 90000 : 9000);
            traffic += std::to_string(t) + " " + std::to_string(rx % 2147483648) + " " +
                       std::to_string(tx % 2147483648) + "\n";
            if (t >= kNow - kNow % 86400)
                temperatures += std::to_string(t) + " " + std::to_string(45 + t / 600 % 7) +
                                " 33 " + std::to_string(40 + t / 1800 % 3) + "\n";
        }
        sandbox::WriteFile(Path(kProject + "netst.log"), traffic);
        sandbox::WriteFile(Path(kProject + "tempst.log"), temperatures);
    }

    static void RunAt(const std::string& moment, const std::string& program,
                      std::vector<std::string> args = {}) {
        sandbox::RunResult r =
            sandbox::Run(sandbox::Program(program), {.args = args, .frozen_clock = moment});
        // A picture on standard output would be no message: show only its start.
        ASSERT_EQ(r.status, 0) << program << ": " << r.out.substr(0, 200);
        ASSERT_TRUE(r.out.empty()) << program << ": " << r.out.substr(0, 200);
    }

    // The schedule's cycle at the moment: samplers, page, charts.
    static void Cycle(const std::string& moment) {
        RunAt(moment, "netsampler");
        RunAt(moment, "tempsampler");
        RunAt(moment, "statuspage");
        RunAt(moment, "netchart", {"--png", "-o", Path(kWeb + "net1.png")});
        RunAt(moment, "netchart", {"2", "--png", "-o", Path(kWeb + "net2.png")});
        RunAt(moment, "tempchart", {"--png", "-o", Path(kWeb + "temp.png")});
    }

    // Checks one view of the page; `stale` is whether it should warn, and
    // `problems` whether the settings' warning should show.
    static void CheckView(const std::string& size, bool mobile, bool stale, bool problems = false) {
        SCOPED_TRACE(size + (mobile ? " as a phone" : ""));
        const long width = std::stol(size.substr(0, size.find('x')));
        Facts facts =
            View(size, mobile ? std::vector<std::string>{"--mobile"} : std::vector<std::string>{});
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);

        // The viewport tag lays the page out at the window's width, and
        // nothing reaches past it.
        EXPECT_EQ(Number(facts, "layout_width"), width);
        EXPECT_GE(Number(facts, "scroll_width"), 1);
        EXPECT_LE(Number(facts, "scroll_width"), width);
        EXPECT_EQ(facts["scripts"], "0");
        EXPECT_EQ(facts["heading"], host);
        EXPECT_NE(facts["title"].find(host), std::string::npos) << facts["title"];
        EXPECT_EQ(facts["updated"].substr(0, 8), "Updated ");
        EXPECT_EQ(facts["body_class"], stale ? "stale" : "fresh");
        EXPECT_EQ(facts["warning_visible"], stale ? "1" : "0");
        EXPECT_EQ(facts["problems_visible"], problems ? "1" : "0");

        const std::map<std::string, std::string> pictures{
            {"net1.png", "620x140"}, {"net2.png", "620x140"}, {"temp.png", "1460x220"}};
        std::set<std::string> seen;
        for (const auto& [name, value] : facts) {
            if (!name.starts_with("image ")) continue;
            const std::string src = name.substr(6);
            seen.insert(src);
            ASSERT_TRUE(pictures.contains(src)) << src;
            EXPECT_EQ(Field(value, "decoded"), "1") << src;
            EXPECT_EQ(Field(value, "natural"), pictures.at(src)) << src;
            EXPECT_EQ(Field(value, "attributes"), pictures.at(src)) << src;
            EXPECT_LE(std::stol(Field(value, "right")), width) << src;
            EXPECT_GE(std::stol(Field(value, "shown")), 1) << src;
        }
        EXPECT_EQ(seen.size(), pictures.size());
    }
};

TEST_F(SamplePage, OnAPhoneAndADesktopWarningOnlyWhenStale) {
    MOXBREL_NEED(::access(kChromium, X_OK) == 0,
                 "Chromium is not installed (" + std::string(kChromium) + ")");
    Cycle(kMoment);
    const std::string collected = sandbox::ReadFile(Path("/tmp/collect.txt"));
    ASSERT_NE(collected.find("\nFRESHNESS,1\nfresh\n"), std::string::npos) << collected;
    EXPECT_NE(sandbox::ReadFile(Path(kWeb + "index.htm")).find("Updated 2026-12-24 16:48:40 UTC"),
              std::string::npos);
    for (bool stale : {false, true}) {
        SCOPED_TRACE(stale ? "stale" : "fresh");
        if (stale) {
            // Ten minutes later with the samplers stopped: only the page is made.
            RunAt("2026-12-24 16:58:40", "statuspage");
            ASSERT_NE(sandbox::ReadFile(Path("/tmp/collect.txt")).find("\nFRESHNESS,1\nstale\n"),
                      std::string::npos);
        }
        CheckView("390x844", true, stale);
        CheckView("360x740", true, stale);
        CheckView("1400x900", false, stale);
    }
}

// A bad line of the owner's settings: its warning shows, and its long
// words wrap, so nothing scrolls sideways even on a phone.
TEST_F(SamplePage, ShowsTheSettingsProblemsOnlyWhenThereAreSome) {
    MOXBREL_NEED(::access(kChromium, X_OK) == 0,
                 "Chromium is not installed (" + std::string(kChromium) + ")");
    sandbox::WriteFile(Path(std::string(common::layout::kSettings)),
                       "link-receive = 1000\nmonth-start = 99999999999999999999999999999999\n");
    Cycle(kMoment);
    ASSERT_NE(sandbox::ReadFile(Path("/tmp/collect.txt")).find("\nSETTINGS,1\n"), std::string::npos);
    CheckView("360x740", true, false, true);
    CheckView("1400x900", false, false, true);
}

// The value of a record of the collected-values file.
std::string Collected(const std::string& collected, const std::string& key) {
    const std::size_t at = collected.find("\n" + key + ",1\n");
    if (at == std::string::npos) return "";
    const std::size_t from = at + key.size() + 4;
    return collected.substr(from, collected.find('\n', from) - from);
}

// The glance stands first, within a phone's first screen, and each chart's
// alt text tells what the chart shows, with the numbers of the run.
TEST_F(SamplePage, TheGlanceComesFirstAndTheAltTextsHoldItsNumbers) {
    MOXBREL_NEED(::access(kChromium, X_OK) == 0,
                 "Chromium is not installed (" + std::string(kChromium) + ")");
    sandbox::WriteFile(Path(std::string(common::layout::kSettings)), "days = utc\n");
    Cycle(kMoment);
    const std::string collected = sandbox::ReadFile(Path("/tmp/collect.txt"));
    // The log's highest CPU reading, 45 + 6, first at 01:00:40.
    EXPECT_EQ(Collected(collected, "TEMPHIGH"), "51 \u00B0C (CPU) at 2026-12-24 01:00 UTC");
    const std::map<std::string, std::vector<std::string>> alts{
        {"net1.png", {"NET1PEAKAT", "NET1PEAK", "NETRXRATE", "NETTXRATE", "LINKSTATE"}},
        {"net2.png", {"NET2PEAKAT", "NET2PEAK", "TODAYRX", "TODAYTX"}},
        {"temp.png", {"TEMPHIGH", "TEMPLAST"}}};
    for (const char* size : {"390x844", "1400x900"}) {
        SCOPED_TRACE(size);
        Facts facts = View(size, {"--mobile"});
        for (const auto& [src, keys] : alts) {
            const std::string alt = facts["alt " + src];
            for (const std::string& key : keys) {
                const std::string value = Collected(collected, key);
                EXPECT_FALSE(value.empty()) << key;
                EXPECT_NE(alt.find(value), std::string::npos) << src << " " << key << ": " << alt;
            }
        }
        for (const char* key : {"LINKSTATE", "NETRXRATE", "TODAYRX", "MONTHRX", "MONTHESTIMATE",
                                "TEMPHIGH", "TEMPLAST"})
            EXPECT_NE(facts["glance"].find(Collected(collected, key)), std::string::npos)
                << key << ": " << facts["glance"];
        // No quota: its row is hidden.
        EXPECT_EQ(facts["glance"].find("Quota"), std::string::npos) << facts["glance"];
        const std::string height = std::string(size).substr(std::string(size).find('x') + 1);
        EXPECT_LE(Number(facts, "glance_bottom"), std::stol(height)) << facts["glance"];
    }
}

TEST_F(SamplePage, HasADarkScheme) {
    MOXBREL_NEED(::access(kChromium, X_OK) == 0,
                 "Chromium is not installed (" + std::string(kChromium) + ")");
    Cycle(kMoment);
    // "rgb(r, g, b)": the sum of the three tells light from dark.
    auto lightness = [](const std::string& colour) {
        int r = 0, g = 0, b = 0;
        EXPECT_EQ(std::sscanf(colour.c_str(), "rgb(%d, %d, %d)", &r, &g, &b), 3) << colour;
        return r + g + b;
    };
    EXPECT_GT(lightness(View("1400x900", {})["background"]), 3 * 200);
    EXPECT_LT(lightness(View("1400x900", {"--dark"})["background"]), 3 * 60);
    EXPECT_LT(lightness(View("390x844", {"--mobile", "--dark"})["background"]), 3 * 60);
}

// nettotals' page of the same logs, as the schedule publishes it: laid out
// at a phone's width with nothing past it, no script, and dark when asked.
TEST_F(SamplePage, TheTotalsPageOnAPhone) {
    MOXBREL_NEED(::access(kChromium, X_OK) == 0,
                 "Chromium is not installed (" + std::string(kChromium) + ")");
    Cycle(kMoment);
    RunAt(kMoment, "nettotals", {"--html", "-o", Path(kWeb + "totals.htm")});
    ASSERT_NE(sandbox::ReadFile(Path(kWeb + "index.htm")).find("<a href=\"totals.htm\">"),
              std::string::npos);
    for (const char* size : {"360x740", "390x844"}) {
        SCOPED_TRACE(size);
        const long width = std::stol(std::string(size).substr(0, 3));
        Facts facts = View(size, {"--mobile"}, "totals.htm");
        EXPECT_EQ(Number(facts, "layout_width"), width);
        EXPECT_GE(Number(facts, "scroll_width"), 1);
        EXPECT_LE(Number(facts, "scroll_width"), width);
        EXPECT_EQ(facts["scripts"], "0");
        EXPECT_EQ(facts["heading"], "Traffic of ppp0 by day and month");
    }
    auto lightness = [](const std::string& colour) {
        int r = 0, g = 0, b = 0;
        EXPECT_EQ(std::sscanf(colour.c_str(), "rgb(%d, %d, %d)", &r, &g, &b), 3) << colour;
        return r + g + b;
    };
    EXPECT_GT(lightness(View("360x740", {"--mobile"}, "totals.htm")["background"]), 3 * 200);
    EXPECT_LT(lightness(View("360x740", {"--mobile", "--dark"}, "totals.htm")["background"]),
              3 * 60);
}

}  // namespace
