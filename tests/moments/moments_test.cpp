// The whole panel with the clock past 2038: at each moment the samplers log
// the true stamp, and the charts, the page and the exporter give what they
// give for the same logs a whole number of days earlier, inside 32 bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "common/layout.h"
#include "tests/support/picture.h"
#include "tests/support/sandbox.h"

namespace {

using sandbox::Path;

struct Moment {
    const char* clock;
    std::int64_t epoch;
};

// Past signed 32 bits by one second, well past it, past unsigned 32 bits,
// at unsigned 32 bits' end; and two hours after the first, so the charts'
// spans run across 2038-01-19 03:14:07.
const Moment kMoments[] = {
    {"2038-01-19 03:14:08", 2147483648}, {"2040-01-01 00:00:00", 2208988800},
    {"2100-01-01 00:00:00", 4102444800}, {"2106-02-07 06:28:16", 4294967296},
    {"2038-01-19 05:14:08", 2147490848},
};

// 2026-12-22 00:00:00 UTC: references lie on that day, at the same time of day.
constexpr std::int64_t kReferenceDay = 1797897600;

std::int64_t Reference(std::int64_t epoch) {
    return kReferenceDay + epoch % 86400;
}

std::string Clock(std::int64_t epoch) {
    const std::time_t t = epoch;
    std::tm tm{};
    char text[32];
    gmtime_r(&t, &tm);
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

const std::string kTrafficLog = Path(std::string(common::layout::kTrafficLog));
const std::string kTemperatureLog = Path(std::string(common::layout::kTemperatureLog));

// 160 hours of a sampler's lines up to `now`, with a pause and a redial;
// the counters start at `base`.
std::string TrafficLog(std::int64_t now, std::int64_t base) {
    std::string log;
    std::int64_t rx = base, tx = base;
    for (int k = 160 * 60; k >= 0; --k) {
        const std::int64_t stamp = now - 60 * k;
        if (k > 400 && k < 430) continue;
        if (k > 200 && k < 205) {
            log += std::to_string(stamp) + " -1 -1\n";
            rx = tx = base;
            continue;
        }
        rx += 100'000 + (k * 7919) % 900'000;
        tx += 10'000 + (k * 104729) % 90'000;
        log += std::to_string(stamp) + ' ' + std::to_string(rx) + ' ' + std::to_string(tx) + '\n';
    }
    return log;
}

// Two days of a sampler's lines up to `now`, with a gap.
std::string TemperatureLog(std::int64_t now) {
    std::string log;
    for (int k = 2 * 1440; k >= 0; --k) {
        if (k > 100 && k < 160) continue;
        log += std::to_string(now - 60 * k) + ' ' + std::to_string(30 + k % 40) + ' ' +
               std::to_string(25 + k % 17) + ' ' + std::to_string(40 + k % 11) + '\n';
    }
    return log;
}

sandbox::RunResult RunAt(const char* program, std::int64_t now,
                         std::vector<std::string> args = {}) {
    return sandbox::Run(sandbox::Program(program), {std::move(args), Clock(now)});
}

class PastThe32BitClock : public ::testing::Test {
  protected:
    void SetUp() override { sandbox::Reset(); }
};

TEST_F(PastThe32BitClock, TheSamplersLogTheTrueStampAndWholeCounters) {
    for (const Moment& m : kMoments) {
        SCOPED_TRACE(m.clock);
        sandbox::Reset();
        sandbox::FakeTool("ifconfig",
                          "cat <<'OUT'\n"
                          "ppp0: flags=4305<UP,POINTOPOINT,RUNNING,NOARP,MULTICAST>  mtu 1492\n"
                          "        RX packets 1146  bytes 5000000000 (4.6 GiB)\n"
                          "        TX packets 1153  bytes 9223372036854775807 (8 EiB)\n"
                          "OUT");
        sandbox::WriteScript(Path("/usr/local/bin/sensors"),
                             "echo 'CPU Temp:    +45.5 C'\necho 'M/B Temp:    +32 C'\n"
                             "echo 'temp3:        +47 C'");
        ASSERT_EQ(sandbox::Run(sandbox::Program("netsampler"), {{}, m.clock}).status, 0);
        ASSERT_EQ(sandbox::Run(sandbox::Program("tempsampler"), {{}, m.clock}).status, 0);
        EXPECT_EQ(sandbox::ReadFile(kTrafficLog),
                  std::to_string(m.epoch) + " 5000000000 9223372036854775807\n");
        EXPECT_EQ(sandbox::ReadFile(kTemperatureLog), std::to_string(m.epoch) + " 45 32 47\n");
    }
}

// Both charts' pictures of a log ending at the moment are those of the same
// log a whole number of days earlier: nothing of them hangs on the stamps'
// size. The counters of the late log lie past 2^40, whole.
TEST_F(PastThe32BitClock, TheChartsDrawTheLogAsTheSameLogInside32Bits) {
    struct Chart {
        const char* program;
        std::vector<std::string> args;
        const std::string* log;
    };
    const Chart charts[] = {{"netchart", {}, &kTrafficLog},
                            {"netchart", {"2"}, &kTrafficLog},
                            {"tempchart", {}, &kTemperatureLog}};
    for (const Moment& m : kMoments) {
        const std::int64_t reference = Reference(m.epoch);
        for (const Chart& chart : charts) {
            SCOPED_TRACE(std::string(m.clock) + ", " + chart.program +
                         (chart.args.empty() ? "" : " " + chart.args[0]));
            const bool traffic = chart.log == &kTrafficLog;
            auto draw = [&](std::int64_t now, const std::string& log) {
                sandbox::Reset();
                sandbox::WriteFile(*chart.log, log);
                sandbox::RunResult r = RunAt(chart.program, now, chart.args);
                EXPECT_EQ(r.status, 0);
                return r.out;
            };
            const std::string late = draw(m.epoch, traffic ? TrafficLog(m.epoch, std::int64_t{1} << 40)
                                                           : TemperatureLog(m.epoch));
            const std::string early =
                draw(reference, traffic ? TrafficLog(reference, 0) : TemperatureLog(reference));
            const std::string empty = draw(m.epoch, "");
            ASSERT_TRUE(picture::DecodeBmp(late).error.empty());
            EXPECT_TRUE(late == early) << "the picture differs from that of the same log in 2026";
            // At midnight the day chart has only its first column to draw.
            if (traffic || m.epoch % 86400 > 3600) {
                EXPECT_FALSE(late == empty);
            }
        }
    }
}

TEST_F(PastThe32BitClock, ThePageTellsTheTimeAndTheAges) {
    for (const Moment& m : kMoments) {
        SCOPED_TRACE(m.clock);
        sandbox::Reset();
        sandbox::WriteFile(Path(std::string(common::layout::kTemplateDir) + "index.htm"), "x\n");
        sandbox::FakeTool("ps", "echo '  PID TTY          TIME CMD'");
        sandbox::FakeTool("ifconfig", "echo 'ppp0: error fetching interface information'");
        sandbox::WriteScript(Path("/usr/local/bin/sensors"), "echo 'CPU Temp:   +45.5 C'");
        sandbox::WriteFile(Path(std::string(common::layout::kSetiDir) + "state.sah"), "prog=0.5\n");
        sandbox::WriteFile(Path(std::string(common::layout::kSetiDir) + "user_info.sah"),
                           "nresults=42\n");
        sandbox::WriteFile(Path("/proc/uptime"), "93784.47 180000.25\n");
        sandbox::WriteFile(kTrafficLog, std::to_string(m.epoch - 120) + " 5 6\n" +
                                            std::to_string(m.epoch - 60) + " 7 8\n");
        sandbox::WriteFile(kTemperatureLog, std::to_string(m.epoch - 30) + " 45 32 40\n");
        ASSERT_EQ(RunAt("statuspage", m.epoch).status, 0);
        const std::string collected = sandbox::ReadFile(Path("/tmp/collect.txt"));
        EXPECT_NE(collected.find("UPDATED,1\n" + std::string(m.clock) + " UTC\n"),
                  std::string::npos)
            << collected;
        // The glance's records follow.
        EXPECT_NE(collected.find("NETAGE,1\n60\nTEMPAGE,1\n30\nFRESHNESS,1\nfresh\nLINKSTATE,1\n"),
                  std::string::npos)
            << collected;
    }
}

TEST_F(PastThe32BitClock, TheExporterGivesTheStampsAndCountersWhole) {
    for (const Moment& m : kMoments) {
        SCOPED_TRACE(m.clock);
        sandbox::Reset();
        const std::string before = std::to_string(m.epoch - 60);
        const std::string now = std::to_string(m.epoch);
        sandbox::WriteFile(kTrafficLog,
                           before + " 4294967296 5000000000\n" + now + " 4294967396 5000000100\n");
        sandbox::WriteFile(kTemperatureLog, now + " 45 32 40\n");
        sandbox::RunResult text = RunAt("mxexport", m.epoch);
        ASSERT_EQ(text.status, 0);
        EXPECT_NE(text.out.find("\nmoxbrel_ppp_receive_bytes_total 4294967396\n"),
                  std::string::npos)
            << text.out;
        EXPECT_NE(text.out.find("{log=\"traffic\"} " + now + "\n"), std::string::npos) << text.out;
        EXPECT_NE(text.out.find("{log=\"temperature\"} " + now + "\n"), std::string::npos);
        sandbox::RunResult history =
            RunAt("mxexport", m.epoch, {"--openmetrics", "--since", before});
        ASSERT_EQ(history.status, 0);
        for (const std::string& line :
             {"moxbrel_ppp_receive_bytes_total 4294967296 " + before,
              "moxbrel_ppp_transmit_bytes_total 5000000100 " + now,
              "moxbrel_temperature_celsius{sensor=\"cpu\"} 45 " + now})
            EXPECT_NE(history.out.find("\n" + line + "\n"), std::string::npos)
                << line << "\n"
                << history.out;
    }
}

}  // namespace
