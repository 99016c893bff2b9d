// The sandboxed netchart run as a whole.
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/layout.h"
#include "netchart/chart.h"
#include "netchart/traffic.h"
#include "tests/netchart/chart_state.h"
#include "tests/support/launch.h"
#include "tests/support/sandbox.h"
#include "tests/support/skip.h"
#include "tests/support/tempdir.h"

namespace {

const char kMoment[] = "2026-12-22 12:00:00";
constexpr std::int32_t kNow = 1797940800;
const std::string kWrongParameter = "Incorrect parameter(could be \"1\" or \"2\").\n";

std::string Log() {
    return sandbox::Path(std::string(common::layout::kTrafficLog));
}

sandbox::RunResult Chart(std::vector<std::string> args = {}) {
    return sandbox::Run(sandbox::Program("netchart"), {std::move(args), kMoment});
}

// A sampler's log of the last twelve hours with a pause and a redial in it.
std::string SamplerLog() {
    std::string log;
    std::int64_t rx = 0, tx = 0;
    for (int k = 720; k >= 1; --k) {
        std::int32_t stamp = kNow - 60 * k;
        if (k > 400 && k < 430) continue;  // switched off
        if (k > 200 && k < 205) {          // redialling
            log += std::to_string(stamp) + " -1 -1\n";
            rx = tx = 0;
            continue;
        }
        rx += 100'000 + (k * 7919) % 900'000;
        tx += 10'000 + (k * 104729) % 90'000;
        log += std::to_string(stamp) + ' ' + std::to_string(rx) + ' ' + std::to_string(tx) + '\n';
    }
    return log;
}

class NetChart : public ::testing::Test {
  protected:
    void SetUp() override { sandbox::Reset(); }
};

TEST_F(NetChart, AMissingLogIsReportedWhateverTheParameters) {
    const std::string message = "The file does not exist: \"" + Log() + "\".\n";
    for (std::vector<std::string> args :
         std::vector<std::vector<std::string>>{{}, {"1"}, {"2"}, {"3"}, {"1", "2"}}) {
        sandbox::RunResult r = Chart(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, message) << args.size() << " parameters";
    }
}

TEST_F(NetChart, AWrongParameterDrawsNothing) {
    sandbox::WriteFile(Log(), SamplerLog());
    for (std::string arg : {"3", "01", "+1", "", "1 ", "-1"}) {
        sandbox::RunResult r = Chart({arg});
        EXPECT_EQ(r.status, 1) << '"' << arg << '"';
        EXPECT_EQ(r.out, kWrongParameter) << '"' << arg << '"';
    }
}

// The picture the routines draw in this process for the frozen moment, with
// columns of `minutes`.
std::string Drawn(int minutes) {
    chart_state::Reset(minutes);
    EXPECT_TRUE(netchart::LoadTrafficLog());
    TempDir dir;
    std::string file = dir / "chart.bmp";
    common::Output out(&file);
    netchart::DrawTrafficChart(kNow, out);
    out.Commit();
    return sandbox::ReadFile(dir / "chart.bmp");
}

struct ScaleCase {
    std::vector<std::string> args;
    int minutes;
};

// A run draws the log as it stands at its moment, with the columns its
// parameters choose.
TEST_F(NetChart, ParametersChooseTheTimeScale) {
    sandbox::WriteFile(Log(), SamplerLog());
    const std::string minute = Drawn(1);
    const std::string quarter = Drawn(15);
    ASSERT_EQ(minute.size(), 260454u);
    ASSERT_EQ(minute.substr(0, 2), "BM");
    ASSERT_NE(minute, quarter);
    const ScaleCase cases[] = {
        {{}, 1}, {{"1"}, 1}, {{"2", "1"}, 1}, {{"x", "y", "z"}, 1}, {{"2"}, 15},
    };
    for (const ScaleCase& c : cases) {
        sandbox::RunResult r = Chart(c.args);
        EXPECT_EQ(r.status, 0) << c.args.size() << " parameters";
        EXPECT_TRUE(r.out == (c.minutes == 1 ? minute : quarter))
            << c.args.size() << " parameters: not the picture of " << c.minutes
            << "-minute columns";
    }
}

TEST_F(NetChart, LinesThatFailTheCheckLeaveNoTrace) {
    std::string good = SamplerLog();
    sandbox::WriteFile(Log(), good);
    std::string clean = Chart().out;

    // Bad lines with stamps in the window and huge counters between the good
    // ones: any of them taken would change the picture.
    const std::string stamp = std::to_string(kNow - 60 * 150);
    const std::string bad[] = {
        " " + stamp + " 2000000000 2000000000",
        stamp + "  2000000000 2000000000",
        stamp + " 2000000000 2000000000 ",
        stamp + "\t2000000000\t2000000000",
        stamp + " 2000000000",
        stamp + " 2000000000 2000000000 5",
        "+" + stamp + " 2000000000 2000000000",
        stamp + " 2000000000 2147483648",
        stamp + " 20-0 2000000000",
        "",
    };
    std::string mixed;
    std::size_t at = 0;
    for (const std::string& b : bad) {
        std::size_t next = good.find('\n', at + good.size() / 12) + 1;
        mixed += good.substr(at, next - at) + b + '\n';
        at = next;
    }
    mixed += good.substr(at);
    sandbox::WriteFile(Log(), mixed);
    sandbox::RunResult r = Chart();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, clean);

    sandbox::WriteFile(Log(), "");
    EXPECT_NE(Chart().out, clean);  // the good lines do show
}

// SamplerLog() with `line` (and its LF) in place of `replaced` lines from the
// sample `minutes` before the moment on, or before all of it (minutes 0) or
// after all of it (minutes -1).
std::string WithLine(const std::string& line, int minutes, int replaced = 0) {
    const std::string log = SamplerLog();
    if (minutes == 0) return line + '\n' + log;
    if (minutes < 0) return log + line + '\n';
    std::size_t at = log.find(std::to_string(kNow - 60 * minutes) + ' ');
    std::size_t end = at;
    for (int i = 0; i < replaced; ++i)
        end = log.find('\n', end) + 1;
    return log.substr(0, at) + line + '\n' + log.substr(end);
}

struct ExtremeCase {
    const char* what;
    std::string log;
    std::string stand_in;  // the same log with a value as telling, not as far out
};

// One accepted line at the ends of 32 bits, where the lookup or a column's
// counter difference once overflowed and ended every run: the chart is drawn,
// the same as with a stand-in value that lies as far off for the chart but
// well inside 32 bits.
TEST_F(NetChart, AnExtremeLineAnywhereStillGivesThePicture) {
    const std::string in_window = std::to_string(kNow - 60 * 300);
    const ExtremeCase cases[] = {
        {"the latest stamp last", WithLine("2147483647 0 0", -1), WithLine("2147400000 0 0", -1)},
        {"the latest stamp in the middle", WithLine("2147483647 0 0", 300),
         WithLine("2147400000 0 0", 300)},
        {"the earliest stamp first", WithLine("-2147483648 0 0", 0), WithLine("0 0 0", 0)},
        {"a far early stamp first", WithLine("-2000000000 0 0", 0), WithLine("0 0 0", 0)},
        {"the earliest stamp in the middle", WithLine("-2147483648 0 0", 300),
         WithLine("0 0 0", 300)},
        {"the earliest stamp last", WithLine("-2147483648 0 0", -1), WithLine("0 0 0", -1)},
        {"the lowest counters", WithLine(in_window + " -2147483648 -2147483648", 300, 1),
         WithLine(in_window + " -1500000000 -1500000000", 300, 1)},
        {"the highest counters", WithLine(in_window + " 2147483647 2147483647", 300, 1),
         WithLine(in_window + " 2000000000 2000000000", 300, 1)},
    };
    const std::string plain = [] {
        sandbox::WriteFile(Log(), SamplerLog());
        return Chart().out;
    }();
    for (const ExtremeCase& c : cases) {
        for (std::vector<std::string> args : {std::vector<std::string>{}, {"2"}}) {
            sandbox::WriteFile(Log(), c.stand_in);
            sandbox::RunResult expected = Chart(args);
            ASSERT_EQ(expected.status, 0) << c.what << ": " << expected.out.substr(0, 80);
            sandbox::WriteFile(Log(), c.log);
            sandbox::RunResult r = Chart(args);
            EXPECT_EQ(r.status, 0) << c.what;
            EXPECT_EQ(r.out.substr(0, 2), "BM") << c.what << ": " << r.out.substr(0, 80);
            EXPECT_TRUE(r.out == expected.out)
                << c.what << ", " << args.size() << " parameters: not the stand-in's picture";
        }
    }
    // The line changes the picture where it lies among the window's samples.
    sandbox::WriteFile(Log(), cases[6].log);
    EXPECT_NE(Chart().out, plain);
}

TEST_F(NetChart, AnEmptyLogStillGivesAPicture) {
    sandbox::WriteFile(Log(), "");
    sandbox::RunResult r = Chart({"2"});
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.out.size(), 260454u);
    // Picture row 50 (chart row 40) holds only the two-hour grid lines.
    const std::size_t row = 54 + (139 - 50) * 1860;
    for (std::size_t x = 20; x < 600; ++x) {
        std::string expected = (x - 10) % 8 == 0 ? "\x50\x50\x50" : std::string(3, '\0');
        ASSERT_EQ(r.out.substr(row + 3 * x, 3), expected) << x;
    }
}

TEST_F(NetChart, AnUnreadableLogEndsTheRunByTheFailureConvention) {
    sandbox::WriteFile(Log() + "/x", "");  // a folder where the log should be
    sandbox::RunResult r = Chart();
    EXPECT_EQ(r.status, EISDIR);
    EXPECT_EQ(r.out, "Runtime error 21 at read " + Log() + "\n");
}

#if defined(__x86_64__)
constexpr std::uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t kArch = 0;
#endif

// Runs `step` in a child process in which starting a thread kills the
// process with SIGSYS (clone3 answers ENOSYS, so that the C library falls
// back to clone, whose flags the filter can see); the child's wait status
// comes back.
int WaitStatusWithoutThreads(const std::function<int()>& step) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        sock_filter code[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 0, 3),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
            BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog program = {static_cast<unsigned short>(std::size(code)), code};
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            ::_exit(120);
        int status = 121;
        try {
            status = step();
        } catch (...) {
        }
        ::_exit(status);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return status;
}

// The run holds its signals for one thread, its only one: on a long log
// too, read in many blocks, it starts no other.
TEST_F(NetChart, ALongLogIsReadWithoutAnotherThread) {
    MOXBREL_NEED(kArch != 0, "the thread check knows x86-64 and arm64 only");
    // The check itself: a thread started under it ends the process.
    const int started = WaitStatusWithoutThreads([] {
        std::thread([] {}).join();
        return 0;
    });
    ASSERT_TRUE(WIFSIGNALED(started) && WTERMSIG(started) == SIGSYS) << started;

    // Over 16 MiB: 64 of the run's blocks and more.
    std::string log;
    for (std::int32_t i = 600'000; i > 0; --i)
        log += std::to_string(kNow - 60 * i) + " 1234567890 987654321\n";
    ASSERT_GE(log.size(), std::size_t{16} << 20);
    sandbox::WriteFile(Log(), log);
    for (std::vector<std::string> args : {std::vector<std::string>{}, {"2"}}) {
        const int ran = WaitStatusWithoutThreads([&] {
            launch::Child chart(sandbox::Program("netchart"), launch::Out::kCapture, 0, {args, ""});
            const launch::Outcome o = chart.Wait();
            if (o.signal != 0) return 128 + o.signal;
            return o.status == 0 && o.out.size() == 260454u && o.out.starts_with("BM") ? 0 : 1;
        });
        EXPECT_TRUE(WIFEXITED(ran)) << ran;
        EXPECT_EQ(WEXITSTATUS(ran), 0)
            << args.size() << " parameters"
            << (WEXITSTATUS(ran) == 128 + SIGSYS ? ": netchart started a thread" : "");
    }
}

}  // namespace

namespace {

// Eleven hours of minutes at `tenth` of the rates a faster link sees (1 or
// 10): mostly a few kB a second, with some minutes of 200 kB a second
// received and 20 kB sent at tenth 10, which are 2 MB and 200 kB a second,
// beyond the caps of 1,000,000 and 128,000 unless the settings name a link
// that fast. Counts are multiples of 60, whole at either scale.
std::string LinkLog(int tenth) {
    std::string log;
    std::int64_t rx = 0, tx = 0;
    for (int k = 660; k >= 1; --k) {
        std::int64_t rx_rate = k % 120 == 7 ? 200'000 : 1'000 + (k * 7919) % 2'000;
        std::int64_t tx_rate = k % 120 == 50 ? 20'000 : 200 + (k * 104729) % 400;
        rx += 60 * rx_rate * tenth;
        tx += 60 * tx_rate * tenth;
        log += std::to_string(kNow - 60 * k) + ' ' + std::to_string(rx) + ' ' + std::to_string(tx) +
               '\n';
    }
    return log;
}

}  // namespace

// A link ten times faster, with traffic ten times greater, gives the same
// picture as today's link with today's traffic: its busiest minutes are
// drawn whole, and its scale lines fall where today's do.
TEST_F(NetChart, TheSettingsLinkSetsTheCapsAndTheScale) {
    const std::string settings = sandbox::Path(std::string(common::layout::kSettings));
    sandbox::WriteFile(Log(), LinkLog(1));
    const std::string today = Chart().out;
    ASSERT_EQ(today.size(), 260454u);

    sandbox::WriteFile(Log(), LinkLog(10));
    const std::string capped = Chart().out;
    EXPECT_NE(capped, today);  // the busy minutes cut at 1,000,000 and 128,000

    sandbox::WriteFile(settings, "link-receive = 10000000\nlink-transmit = 1280000\n");
    sandbox::RunResult r = Chart();
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out == today) << "the faster link's picture is not today's scaled";

    // Only the receive speed raised: the sent minutes are still cut.
    sandbox::WriteFile(settings, "link-receive = 10000000\n");
    EXPECT_NE(Chart().out, today);

    // Today's speeds written out, and a file of nothing but mistakes, are no
    // settings at all; so is a FIFO, which is never waited on.
    for (const char* text : {"link-receive = 1000000\nlink-transmit = 128000\ninterface = ppp0\n"
                             "month-start = 1\ndays = local\n",
                             "link-receive = 10M\nlink-transmit = 99\nlink-speed = 10000000\n"}) {
        sandbox::WriteFile(settings, text);
        EXPECT_TRUE(Chart().out == capped) << text;
    }
    std::filesystem::remove(settings);
    ASSERT_EQ(::mkfifo(settings.c_str(), 0600), 0);
    EXPECT_TRUE(Chart().out == capped);
}
