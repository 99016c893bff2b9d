// The programs short of memory: under a limit on their address space just
// above what they need to start, each allocation that fails ends the run by
// the failure convention, never by an abort.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/layout.h"
#include "tests/faults/setup.h"
#include "tests/support/launch.h"
#include "tests/support/sandbox.h"

// The sanitizers reserve far more address space than any limit here leaves,
// so under them the runs would never start.
#if defined(__SANITIZE_ADDRESS__)
#define MOXBREL_ADDRESS_LIMITS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MOXBREL_ADDRESS_LIMITS 0
#endif
#endif
#ifndef MOXBREL_ADDRESS_LIMITS
#define MOXBREL_ADDRESS_LIMITS 1
#endif

#if MOXBREL_ADDRESS_LIMITS
namespace {

constexpr std::int64_t kNow = 1797940800;

// 10,000 samples of traffic and 20,000 of temperatures to the moment.
void WriteBigLogs() {
    std::string net, temp;
    for (std::int64_t k = 10'000; k >= 1; --k)
        net += std::to_string(kNow - 60 * k) + ' ' + std::to_string(k * 1000 % 2147483648) + ' ' +
               std::to_string(k * 300 % 2147483648) + '\n';
    for (std::int64_t k = 20'000; k >= 1; --k)
        temp += std::to_string(kNow - 60 * k) + ' ' + std::to_string(40 + k % 20) + " 31 " +
                std::to_string(38 + k % 7) + '\n';
    sandbox::WriteFile(sandbox::Path(common::layout::kTrafficLog), net);
    sandbox::WriteFile(sandbox::Path(common::layout::kTemperatureLog), temp);
}

TEST(MemoryShortage, EndsTheRunByTheConventionAtEveryLimit) {
    struct Case {
        std::string program;
        std::string args;
        std::string named;  // the file the report names
    };
    const Case cases[] = {
        {"netchart", "", std::string(common::layout::kTrafficLog)},
        {"netchart", "2 --png", std::string(common::layout::kTrafficLog)},
        {"tempchart", "--png", std::string(common::layout::kTemperatureLog)},
        {"mxexport", "--openmetrics", std::string(common::layout::kTrafficLog)},
        {"statuspage", "", faults_setup::kPage},
    };
    faults_setup::Lay();
    WriteBigLogs();
    const std::string start = sandbox::Path("/start");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " " + c.args);
        // The run's file, or before main, while the fixed paths are built, the
        // program; a PNG's compression names the picture.
        const std::string program = sandbox::Program(c.program);
        std::vector<std::string> shortages = {
            "Runtime error 12 at allocate " + sandbox::Path(c.named) + "\n",
            "Runtime error 12 at allocate " + program + "\n"};
        if (c.args.find("--png") != std::string::npos)
            shortages.push_back("Runtime error 12 at compress standard output\n");
        // From limits too small to load the program up to one it draws in.
        bool started = false, short_of_memory = false, whole = false;
        // In steps fine enough to meet every allocation of the run's start.
        for (int kib = 2048; kib <= 98304 && !whole; kib += 128) {
            SCOPED_TRACE(std::to_string(kib) + " KiB");
            sandbox::WriteScript(start, "exec prlimit --as=" + std::to_string(kib << 10) + " '" +
                                            program + "' " + c.args + " 2>/dev/null");
            launch::Outcome r = launch::Child(start).Wait(launch::Seconds(60));
            ASSERT_FALSE(r.timed_out);
            if (!started && r.out.empty() && (r.status == 127 || r.signal == SIGSEGV))
                continue;  // the loader found no room for the program itself
            started = true;
            if (r.status == 12) {
                EXPECT_NE(std::find(shortages.begin(), shortages.end(), r.out), shortages.end())
                    << r.out;
                short_of_memory = true;
                continue;
            }
            EXPECT_EQ(r.status, 0) << "signal " << r.signal << ", out " << r.out.substr(0, 200);
            whole = r.status == 0;
        }
        EXPECT_TRUE(short_of_memory) << "no limit left the run short of memory";
        EXPECT_TRUE(whole) << "no limit let the run end well";
    }
}

}  // namespace
#endif
