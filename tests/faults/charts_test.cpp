// Both chart programs against what can go wrong around them: their standard
// output fails, or their log is no regular file.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/layout.h"
#include "tests/support/launch.h"
#include "tests/support/sandbox.h"

namespace {
namespace fs = std::filesystem;
using launch::Out;

struct ChartKind {
    std::string program;
    std::string log;
    std::string line;
};

// The lines differ because the logs do: a time stamp and two counters for traffic, a time stamp
// and three readings for temperature.
const ChartKind kCharts[] = {
    {"netchart", std::string(common::layout::kTrafficLog), "1797940800 1000 2000\n"},
    {"tempchart", std::string(common::layout::kTemperatureLog), "1797940800 45 32 40\n"},
};

enum class LogKind { kFile, kDirectory, kFifo };

struct ChartFault {
    const char* what;
    Out out;
    LogKind log;
    int status;
    // It is nullptr where standard output is itself what fails, since no message can be expected
    // there.
    const char* message;  // the operation on the log that the convention's line names
};

// The statuses are Linux errno values: 28 is ENOSPC, 9 EBADF, 32 EPIPE and 21 EISDIR.
const ChartFault kFaults[] = {
    {"standard output on a full disk", Out::kDevFull, LogKind::kFile, 28, nullptr},
    {"standard output closed", Out::kClosed, LogKind::kFile, 9, nullptr},
    {"reader gone after 10 bytes", Out::kReadSome, LogKind::kFile, 32, nullptr},
    {"log is a directory", Out::kCapture, LogKind::kDirectory, 21, "read"},
    {"log is a FIFO nobody writes", Out::kCapture, LogKind::kFifo, 29, "open"},
};

TEST(ChartFaults, EveryFailureEndsByTheConvention) {
    for (const ChartKind& chart : kCharts) {
        for (const ChartFault& fault : kFaults) {
            SCOPED_TRACE(chart.program + ": " + fault.what);
            sandbox::Reset();
            std::string log = sandbox::Path(chart.log);
            if (fault.log == LogKind::kFile) sandbox::WriteFile(log, chart.line);
            if (fault.log == LogKind::kDirectory) fs::create_directory(log);
            if (fault.log == LogKind::kFifo) {
                ASSERT_EQ(::mkfifo(log.c_str(), 0666), 0);
            }

            // The time limit turns a chart that blocks on opening the FIFO into a failed check
            // instead of a test that hangs.
            launch::Outcome r = launch::Child(sandbox::Program(chart.program), fault.out, 10)
                                    .Wait(launch::Seconds(10));
            EXPECT_FALSE(r.timed_out);
            // A write to a pipe without a reader raises SIGPIPE, which by default kills the
            // process. The chart must exit with status 32 instead.
            EXPECT_EQ(r.signal, 0) << "killed by " << strsignal(r.signal);
            EXPECT_EQ(r.status, fault.status);
            if (fault.message) {
                EXPECT_EQ(r.out, "Runtime error " + std::to_string(fault.status) + " at " +
                                     fault.message + " " + log + "\n");
            }
            // "BM" opens every BMP file, so the picture was already flowing when the reader went
            // away.
            if (fault.out == Out::kReadSome) {
                EXPECT_EQ(r.out.substr(0, 2), "BM");
            }
        }
    }
}

}  // namespace
