#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/layout.h"
#include "tests/support/sandbox.h"

namespace {
namespace fs = std::filesystem;

const std::string kTrafficLog = std::string(common::layout::kTrafficLog);
const std::string kTemperatureLog = std::string(common::layout::kTemperatureLog);

class MxexportRun : public ::testing::Test {
  protected:
    // The directory is made after the reset, so it exists whatever the reset does to the tree.
    void SetUp() override {
        sandbox::Reset();
        fs::create_directories(out_dir_);
    }
    sandbox::RunResult Export(std::vector<std::string> args) {
        sandbox::RunOptions options;
        options.args = std::move(args);
        return sandbox::Run(sandbox::Program("mxexport"), options);
    }
    // Directory order is unspecified, so comparing the result with a list is sound while a single
    // name is expected.
    std::vector<std::string> OutDirEntries() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(out_dir_))
            names.push_back(e.path().filename());
        return names;
    }
    // Must stay declared before prom_, which is built from it: members are initialised in the
    // order of declaration.
    const std::string out_dir_ = sandbox::Root() + "/var/lib/prometheus/node-exporter";
    const std::string prom_ = out_dir_ + "/moxbrel.prom";
};

TEST_F(MxexportRun, TextfileOfTheNewestCountedLinesIntoAFreshFile) {
    // The last line has three good numbers but no line end, so the sample at 1700000120, with the
    // link down, is the newest.
    sandbox::WriteFile(sandbox::Path(kTrafficLog),
                       "1700000000 100 200\n1700000060 150 260\n1700000120 -1 -1\n"
                       // torn by a full disk, or still being written: refused
                       "1700000180 300 4");
    sandbox::WriteFile(sandbox::Path(kTemperatureLog),
                       "1700000000 45 32 40\n1700000060 46 -1 41\nbroken line\n");
    sandbox::WriteFile(prom_, "old\n");
    auto r = Export({"-o", prom_});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    const std::string got = sandbox::ReadFile(prom_);
    // The leading line break ties the match to the start of a line, away from the HELP and TYPE
    // lines.
    EXPECT_NE(got.find("\nmoxbrel_ppp_up 0\n"), std::string::npos) << got;
    // The name and a space also occur in the HELP and TYPE lines, so this shows the whole family
    // to be absent.
    EXPECT_EQ(got.find("moxbrel_ppp_receive_bytes_total "), std::string::npos) << got;
    EXPECT_NE(got.find("\nmoxbrel_temperature_celsius{sensor=\"cpu\"} 46\n"), std::string::npos);
    // The newest reading has -1 for this sensor, and the 32 of the older line must not stand in
    // for it.
    EXPECT_EQ(got.find("sensor=\"board\""), std::string::npos) << got;
    EXPECT_NE(got.find("{log=\"traffic\"} 1700000120\n"), std::string::npos) << got;
    EXPECT_NE(got.find("{log=\"temperature\"} 1700000060\n"), std::string::npos) << got;
    EXPECT_EQ(OutDirEntries(), std::vector<std::string>{"moxbrel.prom"});
}

TEST_F(MxexportRun, OpenMetricsHistoryOnStandardOutput) {
    sandbox::WriteFile(sandbox::Path(kTrafficLog),
                       "100 1 2\n160 3 4\n160 5 6\n130 7 8\n220 9 10\n280 11 1");
    auto r = Export({"--openmetrics", "--since", "120"});
    EXPECT_EQ(r.status, 0);
    // 160 and 130 each lie in a longest rising run: the later line wins.
    EXPECT_NE(r.out.find("\nmoxbrel_ppp_receive_bytes_total 7 130\n"
                         "moxbrel_ppp_receive_bytes_total 9 220\n# TYPE"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("moxbrel_temperature_celsius"), std::string::npos) << r.out;
    EXPECT_TRUE(r.out.ends_with("\nmoxbrel_ppp_up 1 130\nmoxbrel_ppp_up 1 220\n# EOF\n")) << r.out;
}

// A line a year ahead or behind among the counted lines of either log, and
// lines that do not count: each wrong line costs its own sample only.
TEST_F(MxexportRun, OpenMetricsHistoryKeepsTheLongestRunOfRisingStamps) {
    sandbox::WriteFile(sandbox::Path(kTrafficLog),
                       "100 1 2\n160 3 4\nbroken\n31536160 5 6\n220 7 8\n280 -1 -1\n340 9 1");
    sandbox::WriteFile(sandbox::Path(kTemperatureLog),
                       "31536100 1 2 3\n100 4 5 6\n160 7 -1 9\n160 10 11 12\n99 1 1 1\n220 a\n"
                       "280 13 14 15\n");
    auto r = Export({"--openmetrics"});
    EXPECT_EQ(r.status, 0);
    std::string samples;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        if (!line.starts_with("#")) samples += line + "\n";
    EXPECT_EQ(samples,
              "moxbrel_ppp_receive_bytes_total 1 100\n"
              "moxbrel_ppp_receive_bytes_total 3 160\n"
              "moxbrel_ppp_receive_bytes_total 7 220\n"
              "moxbrel_ppp_transmit_bytes_total 2 100\n"
              "moxbrel_ppp_transmit_bytes_total 4 160\n"
              "moxbrel_ppp_transmit_bytes_total 8 220\n"
              "moxbrel_ppp_up 1 100\n"
              "moxbrel_ppp_up 1 160\n"
              "moxbrel_ppp_up 1 220\n"
              "moxbrel_ppp_up 0 280\n"
              "moxbrel_temperature_celsius{sensor=\"cpu\"} 4 100\n"
              "moxbrel_temperature_celsius{sensor=\"cpu\"} 10 160\n"
              "moxbrel_temperature_celsius{sensor=\"cpu\"} 13 280\n"
              "moxbrel_temperature_celsius{sensor=\"board\"} 5 100\n"
              "moxbrel_temperature_celsius{sensor=\"board\"} 11 160\n"
              "moxbrel_temperature_celsius{sensor=\"board\"} 14 280\n"
              "moxbrel_temperature_celsius{sensor=\"temp3\"} 6 100\n"
              "moxbrel_temperature_celsius{sensor=\"temp3\"} 12 160\n"
              "moxbrel_temperature_celsius{sensor=\"temp3\"} 15 280\n")
        << r.out;
}

TEST_F(MxexportRun, WithoutLogsNothingButTheEnd) {
    EXPECT_EQ(Export({}).out, "");
    auto r = Export({"--openmetrics"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "# EOF\n");
}

struct RefusedCase {
    std::vector<std::string> args;
    std::string message;
};

TEST_F(MxexportRun, AParameterNotUnderstoodEndsWithStatus2AndLeavesTheFile) {
    sandbox::WriteFile(sandbox::Path(kTrafficLog), "100 1 2\n");
    const RefusedCase cases[] = {
        {{"x"}, "Unknown parameter \"x\" (could be --openmetrics, --since EPOCH or -o FILE).\n"},
        {{"--openmetrics", "2"},
         "Unknown parameter \"2\" (could be --openmetrics, --since EPOCH or -o FILE).\n"},
        {{"--since", "100"}, "Option --since goes with --openmetrics.\n"},
        {{"--openmetrics", "--since", "1e9"},
         "Option --since needs a stamp in epoch seconds, not \"1e9\".\n"},
        {{"--openmetrics", "--since", "9223372036854775808"},
         "Option --since needs a stamp in epoch seconds, not \"9223372036854775808\".\n"},
        {{"--openmetrics", "--since"}, "Option --since needs a stamp in epoch seconds after it.\n"},
        {{"--openmetrics", "--openmetrics"}, "Option --openmetrics is given twice.\n"},
    };
    for (const auto& c : cases) {
        sandbox::WriteFile(prom_, "old\n");
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"-o", prom_});
        auto r = Export(args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.out, c.message);
        EXPECT_EQ(sandbox::ReadFile(prom_), "old\n");
        EXPECT_EQ(OutDirEntries(), std::vector<std::string>{"moxbrel.prom"});
    }
}

TEST_F(MxexportRun, ALogThatCannotBeReadEndsTheRunWithTheFileUntouched) {
    sandbox::WriteFile(sandbox::Path(kTrafficLog), "100 1 2\n");
    // A directory in place of the log makes reading fail with EISDIR, 21 on Linux, which is the
    // status expected below. The traffic log is good, so one readable log must not lead to a
    // partial file.
    fs::create_directories(sandbox::Path(kTemperatureLog));
    // Takes each list by copy, since the elements of an initializer list are const and -o is
    // inserted.
    for (auto args : {std::vector<std::string>{}, {"--openmetrics"}}) {
        sandbox::WriteFile(prom_, "old\n");
        args.insert(args.begin(), {"-o", prom_});
        auto r = Export(args);
        EXPECT_EQ(r.status, 21);
        EXPECT_EQ(r.out, "Runtime error 21 at read " + sandbox::Path(kTemperatureLog) + "\n");
        EXPECT_EQ(sandbox::ReadFile(prom_), "old\n");
        EXPECT_EQ(OutDirEntries(), std::vector<std::string>{"moxbrel.prom"});
    }
}

}  // namespace
