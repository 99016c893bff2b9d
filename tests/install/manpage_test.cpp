#include <gtest/gtest.h>
#include "tests/support/skip.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::string kPages[] = {"netsampler.1", "tempsampler.1", "netchart.1", "tempchart.1",
                              "statuspage.1", "mxtime.1",      "mxexport.1", "nettotals.1", "mxalert.1", "moxbrel.7"};

bool Have(const char* tool) {
    std::string probe = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}

// The command's standard output and standard error, and whether it exited 0.
std::pair<bool, std::string> Capture(const std::string& command) {
    std::string out;
    // The redirection is appended to the end, so it covers the last command of the string; callers
    // pass a single one.
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return {false, ""};
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    // pclose waits for the command to end, and gives 0 only if it exited with 0.
    return {::pclose(p) == 0, out};
}

std::string PagePath(const std::string& page) {
    return std::string(MOXBREL_MAN_DIR) + "/" + page;
}

TEST(ManPages, LintWithoutAWarning) {
    MOXBREL_NEED(Have("mandoc"), "mandoc is not installed (Debian package mandoc)");
    for (const std::string& page : kPages) {
        // A warning fails the page even if mandoc were to exit with 0, as the output must be empty
        // too.
        auto [ok, out] = Capture("mandoc -T lint -W warning '" + PagePath(page) + "'");
        EXPECT_TRUE(ok && out.empty()) << page << ":\n" << out;
    }
}

// Overstruck bold and underline as plain letters.
std::string Plain(const std::string& text) {
    std::string out;
    // Bold N comes as "N\bN" and underlined N as "_\bN"; dropping the character before each
    // backspace leaves N in both.
    for (char c : text) {
        if (c == '\b') {
            if (!out.empty()) out.pop_back();
            continue;
        }
        out += c;
    }
    return out;
}

TEST(ManPages, RenderWithTheirSections) {
    bool man = Have("man");
    MOXBREL_NEED(man || Have("mandoc"), "neither man (man-db) nor mandoc is installed");
    for (std::string page : kPages) {
        // With cat as pager nothing waits for a key, and the fixed width keeps the layout
        // independent of the terminal.
        std::string command = man ? "MANPAGER=cat MANWIDTH=80 man -l '" + PagePath(page) + "'"
                                  : "mandoc -T ascii '" + PagePath(page) + "'";
        auto [ok, rendered] = Capture(command);
        std::string out = Plain(rendered);
        EXPECT_TRUE(ok) << page << ":\n" << out;
        std::string name = page.substr(0, page.find('.'));
        bool program = page.ends_with(".1");
        EXPECT_NE(out.find("NAME\n     " + name), std::string::npos) << page << ":\n" << out;
        // The newlines on both sides accept a heading alone on its line, not the same words in
        // running text.
        for (std::string section : {"DESCRIPTION", "EXAMPLES", "SEE ALSO"})
            EXPECT_NE(out.find("\n" + section + "\n"), std::string::npos)
                << page << ": " << section;
        if (program) {
            for (std::string section : {"SYNOPSIS", "EXIT STATUS"})
                EXPECT_NE(out.find("\n" + section + "\n"), std::string::npos)
                    << page << ": " << section;
            EXPECT_NE(out.find("--version"), std::string::npos) << page;
        }
        if (name != "mxtime") {
            EXPECT_NE(out.find("\nFILES\n"), std::string::npos) << page;
        }
    }
}

}  // namespace
