// The sandboxed tempchart, run whole at a frozen clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/layout.h"
#include "tests/support/sandbox.h"

namespace {

const std::string kLog = std::string(common::layout::kTemperatureLog);
const std::string kNoon = "2026-12-22 12:00:00";
constexpr int kDay = 1797897600;

class TempchartRun : public ::testing::Test {
  protected:
    // Clears away the log of an earlier test, so a test that writes none runs without one.
    void SetUp() override { sandbox::Reset(); }

    sandbox::RunResult Run() {
        return sandbox::Run(sandbox::Program("tempchart"), {.args = {}, .frozen_clock = kNoon});
    }
};

// Red, green and blue of the chart pixel (c, r) in the bitmap.
std::string ChartRgb(const std::string& bmp, int c, int r) {
    // Rows are stored bottom up after 54 header bytes, 1460 * 3 = 4380 bytes each, and the chart
    // lies 10 pixels inside the picture. Pixel (721, 109) is thus at 54 + 100 * 4380 + 731 * 3 =
    // 440247.
    std::size_t at =
        54 + static_cast<std::size_t>(219 - (r + 10)) * 4380 + static_cast<std::size_t>(c + 10) * 3;
    auto byte = [&](std::size_t i) { return std::to_string(static_cast<std::uint8_t>(bmp[i])); };
    // The file stores blue first, then green and red.
    return byte(at + 2) + "," + byte(at + 1) + "," + byte(at);
}

TEST_F(TempchartRun, AMissingLogGivesTheMessageAndNoPicture) {
    auto r = Run();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "The file does not exist: \"" + sandbox::Path(kLog) + "\".\n");
}

TEST_F(TempchartRun, DrawsTheDaySoFar) {
    std::string log = "1797800000 -1 -1 -1\n";  // a failed reading: skipped
    for (int t = kDay; t <= kDay + 12 * 3600; t += 60)
        log += std::to_string(t) + " 50 30 40\n";
    sandbox::WriteFile(sandbox::Path(kLog), log);
    auto r = Run();
    EXPECT_EQ(r.status, 0);
    // This is 54 + 220 * 4380; the picture itself goes to standard output, so one stray byte of
    // text would change the size.
    ASSERT_EQ(r.out.size(), 963654u);
    // The length is given because the zero bytes would otherwise end the string early.
    EXPECT_EQ(r.out.substr(0, 30), std::string("\x42\x4D\x46\xB4\x0E\x00\x00\x00\x00\x00\x36\x00"
                                               "\x00\x00\x28\x00\x00\x00\xB4\x05\x00\x00\xDC\x00"
                                               "\x00\x00\x01\x00\x18\x00",
                                               30));
    EXPECT_EQ(r.out.substr(30, 24), std::string(24, '\0'));
    EXPECT_EQ(r.out.substr(54, 3), "\xCC\x8F\x53");       // bottom-left: pure border
    EXPECT_EQ(ChartRgb(r.out, 721, 109), "255,20,20");    // 12:01 still shows 12:00
    EXPECT_EQ(ChartRgb(r.out, 721, 190), "243,241,238");  // under three fills
    EXPECT_EQ(ChartRgb(r.out, 722, 190), "254,254,254");  // past the last sample
    EXPECT_EQ(ChartRgb(r.out, 722, 108), "255,255,255");
    EXPECT_EQ(ChartRgb(r.out, 780, 190), "229,229,229");  // the 13:00 line under the band
}

TEST_F(TempchartRun, ALogWithoutValidLinesStillGivesAPicture) {
    // Both lines are refused, the first for its -1, which leaves an existing log without samples:
    // the day then gets the no-sample band from row 164 down, not the one for past the last
    // sample.
    sandbox::WriteFile(sandbox::Path(kLog), "1797940800 -1 30 40\nnot a sample\n");
    auto r = Run();
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.out.size(), 963654u);
    EXPECT_EQ(ChartRgb(r.out, 5, 190), "254,222,198");
    EXPECT_EQ(ChartRgb(r.out, 1435, 164), "254,222,198");
    EXPECT_EQ(ChartRgb(r.out, 5, 163), "255,255,255");
}

TEST_F(TempchartRun, AnUnreadableLogEndsWithTheRuntimeError) {
    // A directory passes for an existing log and can be opened for reading, so the failure comes
    // only at the read, and its error number becomes the exit status.
    std::filesystem::create_directory(sandbox::Path(kLog));
    auto r = Run();
    EXPECT_EQ(r.status, 21);  // EISDIR
    EXPECT_EQ(r.out, "Runtime error 21 at read " + sandbox::Path(kLog) + "\n");
}

}  // namespace
