// Many runs at once, as cron and a slow machine make them: nothing is
// locked, yet no sample is lost or mixed and no reader sees half a page.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/layout.h"
#include "tests/faults/setup.h"
#include "tests/support/launch.h"
#include "tests/support/sandbox.h"

namespace {
namespace fs = std::filesystem;

// getline drops the line end and treats "a\nb" and "a\nb\n" alike, so a caller that cares about
// the last newline must check the text itself.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(Overlap, FiftySamplersAtOnceLeaveFiftyWholeLines) {
    struct Case {
        std::string program;
        std::string log;
        std::regex line;
    };
    const Case cases[] = {
        {"netsampler", std::string(common::layout::kTrafficLog), std::regex("[0-9]{10} 7 8")},
        {"tempsampler", std::string(common::layout::kTemperatureLog),
         std::regex("[0-9]{10} 45 32 40")},
    };
    for (const Case& c : cases) {
        // The three starts are no log at all, a log whose last line is whole, and one whose last
        // line was cut short.
        for (std::string head : {"", "1797940800 12 34\n", "1797940800 12 34\n1797940860 5"}) {
            SCOPED_TRACE(c.program + " after " + std::to_string(head.size()) + " bytes");
            sandbox::Reset();
            // Every tool waits for the last run to start, so that the
            // appends come as close together as they can.
            std::string go = sandbox::Path("/go");
            std::string wait = "while [ ! -e '" + go + "' ]; do sleep 0.01; done\n";
            sandbox::FakeTool("ifconfig", wait + "echo ppp0; echo 'RX bytes:7 TX bytes:8'");
            // The readings come out as 45, 32 and 40, the order that the pattern for tempsampler
            // expects.
            sandbox::WriteScript(
                sandbox::Path("/usr/local/bin/sensors"),
                wait + "echo 'CPU Temp: +45'; echo 'M/B Temp: +32'; echo 'temp3: +40'");
            std::string log = sandbox::Path(c.log);
            // With an empty head no file is written, so the fifty runs also compete to create the
            // log.
            if (!head.empty()) sandbox::WriteFile(log, head);

            std::vector<launch::Child> runs;
            for (int i = 0; i < 50; ++i)
                runs.emplace_back(sandbox::Program(c.program));
            // The tools are let go only after the loop has started all fifty runs.
            sandbox::WriteFile(go, "");
            for (launch::Child& run : runs) {
                launch::Outcome r = run.Wait();
                EXPECT_EQ(r.status, 0) << r.out;
            }

            std::vector<std::string> lines = Lines(sandbox::ReadFile(log));
            std::vector<std::string> old = Lines(head);
            // An ASSERT, since the loop below indexes both vectors. For the torn head it expects 2
            // + 50 = 52 lines.
            ASSERT_EQ(lines.size(), old.size() + 50);
            for (std::size_t i = 0; i < lines.size(); ++i) {
                if (i < old.size()) {
                    // The torn last line, mended once: with its blank.
                    const bool torn = i + 1 == old.size() && !head.ends_with('\n');
                    // "1797940860 5" must become "1797940860 5 " with exactly one blank, though
                    // many runs may have found the line torn at the same time.
                    EXPECT_EQ(lines[i], old[i] + (torn ? " " : ""));
                } else {
                    EXPECT_TRUE(std::regex_match(lines[i], c.line))
                        << "line " << i << ": " << lines[i];
                }
            }
            // Lines hides a missing last newline, so it is checked on the raw text.
            EXPECT_EQ(sandbox::ReadFile(log).back(), '\n');
        }
    }
}

TEST(Overlap, TwentyPageBuildsAtOnceNeverShowAReaderHalfAPage) {
    faults_setup::Lay();
    std::string page = sandbox::Path(faults_setup::kPage);
    ASSERT_EQ(launch::Run(sandbox::Program("statuspage")).status, 0);
    // The reference for each later read. That works because repeated builds over the same laid-out
    // input must give identical bytes.
    const std::string whole = sandbox::ReadFile(page);
    ASSERT_GT(whole.size(), 10000u);

    std::vector<launch::Child> runs;
    for (int i = 0; i < 20; ++i)
        runs.emplace_back(sandbox::Program("statuspage"));
    int reads = 0, missing = 0, partial = 0;
    // Read the page over and over until every run has ended.
    for (bool running = true; running;) {
        // The runs are looked at before the page is read, so there is one more read after the last
        // of them has ended.
        running = false;
        for (launch::Child& run : runs)
            running = running || !launch::Gone(run.pid());
        // Opened anew by name each time: a descriptor kept open would go on showing the old file
        // after a rename.
        int fd = ::open(page.c_str(), O_RDONLY);
        if (fd < 0) {
            // The name must exist throughout; a build that removed the old page before placing the
            // new one would be counted here.
            ++missing;
            continue;
        }
        std::string seen;
        char buf[65536];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0)
            seen.append(buf, static_cast<std::size_t>(n));
        ::close(fd);
        ++reads;
        // An old page and a new one are equal here, so a difference means a reader saw a page in
        // the making.
        if (seen != whole) ++partial;
    }
    for (launch::Child& run : runs) {
        launch::Outcome r = run.Wait();
        EXPECT_EQ(r.status, 0) << r.out;
    }
    EXPECT_GT(reads, 0);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(partial, 0);
    EXPECT_EQ(sandbox::ReadFile(page), whole);
    EXPECT_EQ(faults_setup::FreshFiles(sandbox::Path(common::layout::kWebDir)),
              std::vector<std::string>{});
    // The builds also use scratch files in /tmp, and those must be gone too.
    EXPECT_EQ(faults_setup::FreshFiles(sandbox::Path("/tmp")), std::vector<std::string>{});
}

}  // namespace
