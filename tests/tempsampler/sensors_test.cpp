#include "tempsampler/sensors.h"

#include <gtest/gtest.h>

#include <string>

#include "common/command.h"
#include "common/logs/temperature.h"
#include "tempsampler/paths.h"
#include "tests/support/sandbox.h"
#include "tests/support/tempdir.h"

namespace {

using tempsampler::Long3;

struct DigitCase {
    std::string line;
    std::int32_t value;
};

// Signs and decimals play no part: -48 gives 48, and +105 gives 10 from its first two digits. In
// "+5 C (high = +120 C)" the 5 has no digit beside it, so the scan moves on and takes 12 from the
// limit.
TEST(TwoDigitValue, TakesTheFirstAdjacentDigitPairAnywhere) {
    const DigitCase cases[] = {
        {"CPU Temp:    +45.5\xC2\xB0"
         "C",
         45},
        {"temp3:       -48\xC2\xB0"
         "C",
         48},
        {"CPU Temp:   +105\xC2\xB0"
         "C",
         10},
        {"M/B Temp:    +5\xC2\xB0"
         "C  (high = +120\xC2\xB0"
         "C)",
         12},
        {"M/B Temp:    +5\xC2\xB0"
         "C",
         -1},
        {"temp3: +7 C", -1},   // the label's own 3 pairs with nothing
        {"temp34 C", 34},      // but a digit right after it does
        {"M/B Temp: +09", 9},  // a leading zero is just a digit
        {"99", 99},
        {"x 12", 12},
        {"7", -1},
        {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tempsampler::TwoDigitValue(c.line), c.value) << c.line;
}

struct ReportCase {
    // Printed when the case fails, since the reports themselves are long.
    const char* what;
    std::string report;
    Long3 temps;
};

class ReadSensorsTest : public ::testing::Test {
  protected:
    void SetUp() override { sandbox::Reset(); }

    // As the run does it: the capture, then the reading of the run's copy.
    static Long3 Capture(const std::string& command) {
        common::File report = common::CaptureCommand(command, tempsampler::paths::kReport);
        return tempsampler::ReadSensors(report);
    }

    Long3 Read(const std::string& report) {
        sandbox::WriteFile(dir_ / "report", report);
        // The / binds tighter than +, so the file's path is joined first and "cat " is then put in
        // front of it.
        return Capture("cat " + dir_ / "report");
    }

    TempDir dir_;
};

// A later line with the same prefix replaces the earlier reading, even with a worse one: a fan
// line at 2812 RPM after the CPU temperature gives 28, and "M/B Temp: N/A" turns 32 into -1. An
// indented fan line does not match the prefix, so 47 survives in the wrapper's report.
TEST_F(ReadSensorsTest, PicksTheReadingsByPrefixTheLastMatchDeciding) {
    // "CPU" plus 250 fillers is 253 characters, which puts 45 at characters 254 and 255. One more
    // x moves the 5 to 256, beyond the part that is read, and the lone 4 gives -1. The M/B line
    // after it must still be read as 30.
    const std::string pad(250, 'x');
    const ReportCase cases[] = {
        {"all three",
         "Adapter: ISA adapter\n"
         "M/B Temp:    +32\xC2\xB0"
         "C  (low  =   +15\xC2\xB0"
         "C)\n"
         "CPU Temp:    +45.5\xC2\xB0"
         "C  (low  =   +15\xC2\xB0"
         "C)\n"
         "temp3:       -48\xC2\xB0"
         "C\n",
         {45, 32, 48}},
        {"fan line then temperature line", "CPU Fan: 2812 RPM\nCPU Temp: +45 C\n", {45, -1, -1}},
        {"temperature line then fan line", "CPU Temp: +45 C\nCPU Fan: 2812 RPM\n", {28, -1, -1}},
        {"the sensors wrapper's report, fan line indented",
         "CPU Temp:    +47.0 C\nM/B Temp:    +31.0 C\ntemp3:       +39.0 C\n CPU Fan:    2721 "
         "RPM\n",
         {47, 31, 39}},
        {"a later line without digits", "M/B Temp: +32 C\nM/B Temp: N/A\n", {-1, -1, -1}},
        {"prefixes in another case or further in",
         "cpu Temp: +45 C\n M/B Temp: +32 C\nTEMP3: 40\n",
         {-1, -1, -1}},
        {"lines shorter than the prefix", "CP\nM/\ntemp\n", {-1, -1, -1}},
        {"no prefix at all", "Adapter: ISA adapter\nfan1: 2812 RPM\n", {-1, -1, -1}},
        {"an empty report", "", {-1, -1, -1}},
        {"CR LF ends and no end on the last line", "CPU: 41\r\nM/B: 31\rtemp3: 51", {41, 31, 51}},
        {"a pair at characters 254 and 255", "CPU" + pad + "45\n", {45, -1, -1}},
        {"a pair cut by the 255th character", "CPU" + pad + "x45\nM/B: 30\n", {-1, 30, -1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.report), c.temps) << c.what;
}

TEST_F(ReadSensorsTest, LeavesTheReportInPlace) {
    Read("CPU: 41\n");
    EXPECT_EQ(sandbox::ReadFile(sandbox::Path("/tmp/tempst.tmp")), "CPU: 41\n");
}

TEST_F(ReadSensorsTest, AFailingToolGivesNoReadings) {
    // Plants an old report that would read as 41. The command prints nothing and fails, so -1
    // throughout shows that the leftover is not taken for a new reading.
    sandbox::WriteFile(sandbox::Path("/tmp/tempst.tmp"), "CPU: 41\n");
    EXPECT_EQ(Capture("exit 1"), (Long3{-1, -1, -1}));
}

TEST(TemperatureLogLine, WritesShortestDecimalsWithSingleSpaces) {
    EXPECT_EQ(logs::TemperatureLogLine(1797940800, {45, 32, 9}), "1797940800 45 32 9");
    EXPECT_EQ(logs::TemperatureLogLine(100, {-1, -1, -1}), "100 -1 -1 -1");
    EXPECT_EQ(logs::TemperatureLogLine(-5, {0, 99, -1}), "-5 0 99 -1");
}

}  // namespace
