#include "statuspage/render.h"

#include <gtest/gtest.h>

#include "tests/support/sandbox.h"
#include "tests/support/tempdir.h"

namespace {
using namespace statuspage;

class RenderLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sandbox::WriteFile(dir_ / "c",
                           "UPTIME,1\n01d 02h 03m 04s.\nSETIRUNNING,1\nRUNNING\n"
                           "SETIUNITS,2\n42\n43\nLONG,1\n" +
                               std::string(200, 'v') + "\n");
        list_ = LoadCollected(dir_ / "c");
    }
    void TearDown() override { FreeChain(list_); }

    TempDir dir_;
    PChain list_ = nullptr;
};

TEST_F(RenderLineTest, ReplacesTheFirstMarkerOfALine) {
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

TEST_F(RenderLineTest, RefusesMalformedMarkers) {
    for (const char* line :
         {"(SETIUNITS) ###", "text ###(", "text ###", "###)(SETIUNITS)", "###(SETIUNITS"}) {
        EXPECT_EQ(RenderLine(line, list_), std::nullopt) << line;
    }
}

}  // namespace
