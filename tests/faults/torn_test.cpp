// A sample whose write a full disk cut short, at every byte of it: the chart
// of the torn log, and after the next sampler run (which mends the torn end)
// the chart again, each compared whole with the chart of the log as it would
// be without the torn text. Both samplers and both charts, run as programs.
#include <gtest/gtest.h>

#include <string>

#include "common/layout.h"
#include "tests/support/sandbox.h"

namespace {

constexpr std::int32_t kNow = 1797940800;  // the charts' moment
const char kChartMoment[] = "2026-12-22 12:00:00";
const char kSampleMoment[] = "2026-12-22 11:59:00";  // the mending run's

struct TornCase {
    std::string sampler;
    std::string chart;
    std::string log;
    std::string regular;                // whole samples up to three minutes before the chart
    std::string torn;                   // a believable sample two minutes before the chart
    std::string sampled;                // what the mending run logs, at kSampleMoment
    void (*lay_tool)(const TornCase&);  // what that run reads
};

// Traffic samples a minute apart, the counters growing by 100 to 250 kB a
// minute; the torn and the next sample go on from the last one.
TornCase Traffic() {
    TornCase c{"netsampler", "netchart", std::string(common::layout::kTrafficLog), "", "",
               "",           nullptr};
    std::int64_t rx = 1'000'000, tx = 100'000;
    for (int k = 702; k >= 3; --k) {
        rx += 100'000 + (k * 7919) % 150'000;
        tx += 10'000 + (k * 104729) % 15'000;
        c.regular += std::to_string(kNow - 60 * k) + ' ' + std::to_string(rx) + ' ' +
                     std::to_string(tx) + '\n';
    }
    c.torn = std::to_string(kNow - 120) + ' ' + std::to_string(rx + 170'000) + ' ' +
             std::to_string(tx + 17'000);
    c.sampled = std::to_string(kNow - 60) + ' ' + std::to_string(rx + 340'000) + ' ' +
                std::to_string(tx + 34'000);
    c.lay_tool = [](const TornCase& t) {
        std::string counters = t.sampled.substr(t.sampled.find(' ') + 1);
        std::string tx_bytes = counters.substr(counters.find(' ') + 1);
        std::string rx_bytes = counters.substr(0, counters.find(' '));
        sandbox::FakeTool("ifconfig", "echo ppp0; echo '  RX bytes:" + rx_bytes +
                                          " (1 MiB)  TX bytes:" + tx_bytes + " (1 MiB)'");
    };
    return c;
}

// Temperature samples a minute apart from 00:00 UTC.
TornCase Temperatures() {
    TornCase c{"tempsampler",
               "tempchart",
               std::string(common::layout::kTemperatureLog),
               "",
               "1797940680 58 36 47",
               "1797940740 52 33 42",
               nullptr};
    for (std::int32_t t = kNow - kNow % 86400; t <= kNow - 180; t += 60)
        c.regular += std::to_string(t) + ' ' + std::to_string(40 + t / 60 % 20) + " 30 45\n";
    c.lay_tool = [](const TornCase&) {
        sandbox::WriteScript(sandbox::Path("/usr/local/bin/sensors"),
                             "echo 'CPU Temp: +52.0 C'; echo 'M/B Temp: +33.0 C'; "
                             "echo 'temp3: +42.0 C'");
    };
    return c;
}

sandbox::RunResult Chart(const TornCase& c) {
    return sandbox::Run(sandbox::Program(c.chart), {{}, kChartMoment});
}

// The picture of the log as it stands, which must be a picture.
std::string Picture(const TornCase& c) {
    sandbox::RunResult r = Chart(c);
    EXPECT_EQ(r.status, 0) << r.out.substr(0, 80);
    EXPECT_EQ(r.out.substr(0, 2), "BM");
    return r.out;
}

TEST(TornSample, IsNeverDrawnAtAnyCutBeforeOrAfterTheMend) {
    for (const TornCase& c : {Traffic(), Temperatures()}) {
        SCOPED_TRACE(c.chart);
        sandbox::Reset();
        c.lay_tool(c);
        const std::string log = sandbox::Path(c.log);
        const std::string& regular = c.regular;
        sandbox::WriteFile(log, regular);
        const std::string before = Picture(c);
        sandbox::WriteFile(log, regular + c.sampled + '\n');
        const std::string after = Picture(c);
        // The torn sample, had it been taken whole, would show.
        sandbox::WriteFile(log, regular + c.torn + '\n');
        ASSERT_NE(Picture(c), before);
        ASSERT_NE(before, after);

        for (std::size_t cut = 1; cut <= c.torn.size(); ++cut) {
            const std::string torn = c.torn.substr(0, cut);
            sandbox::WriteFile(log, regular + torn);
            EXPECT_TRUE(Picture(c) == before) << '"' << torn << "\" drawn before the mend";
            sandbox::RunResult sampled =
                sandbox::Run(sandbox::Program(c.sampler), {{}, kSampleMoment});
            ASSERT_EQ(sampled.status, 0) << sampled.out;
            ASSERT_TRUE(sandbox::ReadFile(log).ends_with('\n' + c.sampled + '\n'));
            EXPECT_TRUE(Picture(c) == after) << '"' << torn << "\" drawn after the mend";
        }
    }
}

}  // namespace
