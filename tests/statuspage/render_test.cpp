/*
 * Checks how one template line is filled from the collected values: its first marker, ###(KEY),
 * gives way to the value of KEY, the result is cut at 255 characters, and the value's markup
 * characters are escaped. The fixture loads a fresh list before a test and frees it afterwards. A
 * line with a broken marker gives no value at all, which the caller can tell from an empty line.
 */
#include "statuspage/render.h"

#include <gtest/gtest.h>

#include "tests/support/sandbox.h"
#include "tests/support/tempdir.h"

namespace {
using namespace statuspage;

class RenderLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // SETIUNITS has two values, to show that the first one is used. LONG has 200 characters,
        // so behind a prefix of 100 just 155 of them fit before the cut.
        sandbox::WriteFile(dir_ / "c",
                           "UPTIME,1\n01d 02h 03m 04s.\nSETIRUNNING,1\nRUNNING\n"
                           "SETIUNITS,2\n42\n43\nLONG,1\n" +
                               std::string(200, 'v') +
                               "\nNETTRAN,1\nRX bytes:1 TX bytes:2 <script>alert(\"x\")</script>\n"
                               "SIGNS,1\n<&>\"'\nMARKS,1\n<<<<<<<<\nESCAPED,1\n&amp;\n");
        list_ = LoadCollected(dir_ / "c");
    }
    void TearDown() override { FreeChain(list_); }

    TempDir dir_;
    // Null until SetUp has loaded the list; FreeChain accepts null, so TearDown needs no check.
    PChain list_ = nullptr;
};

TEST_F(RenderLineTest, ReplacesTheFirstMarkerOfALine) {
    // Text between ### and the parenthesis is dropped, and with two opening parentheses the key
    // starts after the second. An unknown or empty key leaves nothing in its place.
    const struct {
        std::string line;
        std::string page;
    } cases[] = {
        {"Up: ###(UPTIME) now", "Up: 01d 02h 03m 04s. now"},
        {"a###(NOSUCHKEY)b", "ab"},
        {"a###()b", "ab"},
        {"###xyz(SETIRUNNING)", "RUNNING"},
        {"###(A(SETIUNITS)", "42"},
        {"###(SETIUNITS)", "42"},
        {"###(SETIUNITS) ###(UPTIME)", "42 ###(UPTIME)"},
        {"plain <b>text</b> (kept)", "plain <b>text</b> (kept)"},
        {"", ""},
        {std::string(100, 'a') + "###(LONG)tail", std::string(100, 'a') + std::string(155, 'v')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RenderLine(c.line, list_), c.page) << c.line;
}

// Text from the tools is data: the value's & < > " become entities, and only
// the value's (the template is markup); the line is cut at 255 characters
// before, so an entity is never split and the line may grow past 255.
TEST_F(RenderLineTest, EscapesTheValueAfterTheCut) {
    // This prefix leaves five characters before the cut. So five of the eight < in MARKS are kept,
    // one after four more letters, and none after five. The five characters of SIGNS just fit; one
    // letter more drops its apostrophe.
    const std::string a250(250, 'a');
    const struct {
        std::string line;
        std::string page;
    } cases[] = {
        {"<td>[###(NETTRAN)]</td>",
         "<td>[RX bytes:1 TX bytes:2 &lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;]</td>"},
        {"###(SIGNS)", "&lt;&amp;&gt;&quot;'"},
        {"###(ESCAPED) &amp; <b>", "&amp;amp; &amp; <b>"},
        {"<i>###(SIGNS)</i>###(SIGNS)", "<i>&lt;&amp;&gt;&quot;'</i>###(SIGNS)"},
        // At the cut: the value's kept characters only, each whole.
        {a250 + "###(MARKS)</td>", a250 + "&lt;&lt;&lt;&lt;&lt;"},
        {a250 + "aaaa###(MARKS)", a250 + "aaaa&lt;"},
        {a250 + "aaaaa###(MARKS)", a250 + "aaaaa"},
        {a250 + "###(SIGNS)", a250 + "&lt;&amp;&gt;&quot;'"},
        {a250 + "a###(SIGNS)>>", a250 + "a&lt;&amp;&gt;&quot;"},
        {std::string(300, 'b') + "###(SIGNS)", std::string(255, 'b')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RenderLine(c.line, list_), c.page) << c.line;
}

TEST_F(RenderLineTest, RefusesMalformedMarkers) {
    // A marker needs an opening parenthesis after ### and a closing one behind it. Parentheses
    // ahead of ###, or in the wrong order, do not count.
    for (const char* line :
         {"(SETIUNITS) ###", "text ###(", "text ###", "###)(SETIUNITS)", "###(SETIUNITS"}) {
        EXPECT_EQ(RenderLine(line, list_), std::nullopt) << line;
    }
}

}  // namespace
