#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "nettotals/report.h"

namespace {
using namespace nettotals;

// A name no settings file lets through, so the page's escaping is all that
// stands between it and the markup.
Report Hostile() {
    Report r;
    r.interface = "e<b onload=\"x\">&amp;";
    r.days = {{Day{}, Bytes{}}};
    r.months = r.days;
    r.busiest = r.days;
    return r;
}

TEST(ReportHtml, EveryValueIsData) {
    const std::string page = ReportHtml(Hostile());
    EXPECT_EQ(page.find("e<b"), std::string::npos) << page;
    EXPECT_NE(page.find("<title>Traffic of e&lt;b onload=&quot;x&quot;&gt;&amp;amp; by day and "
                        "month</title>"),
              std::string::npos)
        << page;
    // Each < opens a tag of the page's own, each > closes one.
    const std::regex tag(R"(<(/?(html|head|body|style|title|h1|h2|p|a|table|tr|th|td)|!DOCTYPE html|meta|html lang="en"|a href="[a-z.]+")[^<>]*>)");
    std::string rest = std::regex_replace(page, tag, "");
    EXPECT_EQ(rest.find_first_of("<>"), std::string::npos) << rest;
}

TEST(ReportHtml, APageForAPhone) {
    const std::string page = ReportHtml(Hostile());
    for (const char* part : {"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
                             "@media (prefers-color-scheme: dark)", "<a href=\"index.htm\">"})
        EXPECT_NE(page.find(part), std::string::npos) << part;
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_TRUE(page.ends_with("</body>\n</html>\n"));
}

}  // namespace
