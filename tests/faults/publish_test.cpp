// Both chart programs publishing their picture themselves: --png gives the
// BMP's pixels as a PNG, -o FILE replaces FILE only with a whole picture, and
// whatever goes wrong leaves FILE as it was and no fresh file beside it.
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/layout.h"
#include "tests/faults/setup.h"
#include "tests/support/launch.h"
#include "tests/support/picture.h"
#include "tests/support/sandbox.h"
#include "tests/support/signals.h"
#include "tests/support/skip.h"
#include "tests/support/tempdir.h"

namespace {
namespace fs = std::filesystem;

const char kMoment[] = "2026-12-22 12:00:00";
// The same instant as kMoment, taken as UTC: 1797940800 / 86400 is 20809.5 days, so noon. The logs
// are dated from kNow and the charts run at kMoment, so the two must change together.
constexpr std::int64_t kNow = 1797940800;
const std::string kNetLog = std::string(common::layout::kTrafficLog);
const std::string kTempLog = std::string(common::layout::kTemperatureLog);
// Plain text for an exact comparison; the case table further down holds the same message escaped
// as a pattern.
const std::string kWrongParameter = "Incorrect parameter(could be \"1\" or \"2\").\n";

// Runs the chart at the fixed kMoment, so that equal logs and parameters can be expected to give
// equal pictures.
sandbox::RunResult Chart(const std::string& program, std::vector<std::string> args) {
    return sandbox::Run(sandbox::Program(program), {std::move(args), kMoment});
}

// 160 hours of traffic to the moment, with a pause, a redial and, near the
// end, a counter wrapped modulo 2^31.
std::string TrafficLog() {
    std::string log;
    std::int64_t rx = 2'000'000'000, tx = 0;
    // k counts the minutes back from kNow: 9600 / 60 = 160 hours, oldest sample first.
    for (int k = 9600; k >= 1; --k) {
        std::int64_t stamp = kNow - 60 * k;
        // Leaves out k = 4299 down to 4001, which makes a pause of almost five hours.
        if (k > 4000 && k < 4300) continue;
        // Four failed samples, k = 204 to 201, after which both counters start again from zero.
        if (k > 200 && k < 205) {
            log += std::to_string(stamp) + " -1 -1\n";
            rx = tx = 0;
            continue;
        }
        // The steps look irregular but depend on k alone, so each call gives the same log. The
        // largest product, 9600 * 104729 = 1005398400, still fits an int; a longer log or a larger
        // factor needs a wider type.
        rx = (rx + 50'000 + (k * 7919) % 3'000'000) % 2147483648;
        tx = (tx + 10'000 + (k * 104729) % 400'000) % 2147483648;
        log += std::to_string(stamp) + ' ' + std::to_string(rx) + ' ' + std::to_string(tx) + '\n';
    }
    return log;
}

// Today's temperatures to the moment, with a gap, failed readings and a
// stretch out of the chart's range.
std::string TemperatureLog() {
    std::string log;
    // 720 minutes before noon is midnight, so the samples stay within the day of kMoment.
    for (int k = 720; k >= 1; --k) {
        std::int64_t stamp = kNow - 60 * k;
        if (k > 300 && k < 360) continue;
        // Gives 40 to 62 degrees. The override below puts 95 at k = 109 to 101, the stretch that
        // leaves the chart's range.
        int cpu = 40 + (k * 37) % 23;
        if (k > 100 && k < 110) cpu = 95;
        // Each multiple of 50 has a failed third reading; the others lie between 38 and 46.
        std::string third = k % 50 == 0 ? "-1" : std::to_string(38 + (k * 13) % 9);
        log += std::to_string(stamp) + ' ' + std::to_string(cpu) + ' ' +
               std::to_string(30 + k % 4) + ' ' + third + '\n';
    }
    return log;
}

struct ChartRun {
    std::string program;
    std::vector<std::string> args;  // the chart's own parameter, if any
    std::string log;                // its fixed path
};

// netchart stands here twice because its parameter selects a different chart.
const ChartRun kChartRuns[] = {
    {"netchart", {}, kNetLog},
    {"netchart", {"2"}, kNetLog},
    {"tempchart", {}, kTempLog},
};

struct LogCase {
    const char* what;
    std::string net;
    std::string temp;
};

// An empty log is a case of its own: the file exists, so the chart must draw a picture and not
// print the message about a missing file.
std::vector<LogCase> Logs() {
    return {
        {"busy logs", TrafficLog(), TemperatureLog()},
        {"empty logs", "", ""},
        {"one line each", std::to_string(kNow - 30) + " 1000 2000\n",
         std::to_string(kNow - 30) + " 45 32 40\n"},
    };
}

bool HavePngcheck() {
    // system gives 0 only if the shell ran and found the command, so a missing pngcheck skips the
    // test instead of failing it.
    return std::system("command -v pngcheck >/dev/null 2>&1") == 0;
}

// Works on copies, so the tables' own lists stay as they are; the additions go last.
std::vector<std::string> With(std::vector<std::string> args, std::vector<std::string> more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(PublishPng, ThePngHoldsEveryPixelOfTheBitmapOfTheSameRun) {
    MOXBREL_NEED(HavePngcheck(), "needs pngcheck (Debian package pngcheck)");
    for (const LogCase& logs : Logs()) {
        for (const ChartRun& chart : kChartRuns) {
            SCOPED_TRACE(std::string(logs.what) + ", " + chart.program + " " +
                         (chart.args.empty() ? "" : chart.args[0]));
            sandbox::Reset();
            sandbox::WriteFile(sandbox::Path(kNetLog), logs.net);
            sandbox::WriteFile(sandbox::Path(kTempLog), logs.temp);
            sandbox::RunResult bmp = Chart(chart.program, chart.args);
            // Same logs, same moment and same parameters apart from --png, so any difference in
            // the pixels comes from the format.
            sandbox::RunResult png = Chart(chart.program, With(chart.args, {"--png"}));
            ASSERT_EQ(bmp.status, 0);
            ASSERT_EQ(png.status, 0);
            picture::Pixels from_bmp = picture::DecodeBmp(bmp.out);
            picture::Pixels from_png = picture::DecodePng(png.out);
            // Errors are ruled out first, since two failed decodings might compare equal.
            ASSERT_EQ(from_bmp.error, "");
            ASSERT_EQ(from_png.error, "");
            EXPECT_EQ(from_png.width, from_bmp.width);
            EXPECT_EQ(from_png.height, from_bmp.height);
            // EXPECT_TRUE on a comparison keeps a failure from printing whole pixel buffers; the
            // checks of picture bytes below do the same.
            EXPECT_TRUE(from_png.rgb == from_bmp.rgb) << "the pixels differ";

            // The same run into a file gives the same bytes; pngcheck takes it.
            TempDir dir;
            std::string file = dir / "chart.png";
            sandbox::RunResult published =
                Chart(chart.program, With(chart.args, {"--png", "-o", file}));
            EXPECT_EQ(published.status, 0);
            EXPECT_EQ(published.out, "");
            // Equal bytes from two separate runs also show that nothing variable, such as a time
            // of writing, gets into the PNG.
            EXPECT_TRUE(sandbox::ReadFile(file) == png.out) << "another PNG from the same input";
            std::string check = "pngcheck -q '" + file + "' >/dev/null";
            EXPECT_EQ(std::system(check.c_str()), 0) << "pngcheck finds an error";
        }
    }
}

// If stat fails, the zeroed struct gives mode 0, which no test here expects, so a missing file
// fails the check.
mode_t Mode(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(PublishOutput, ReplacesTheFileWithTheWholePictureKeepingItsMode) {
    for (const ChartRun& chart : kChartRuns) {
        for (bool png : {false, true}) {
            SCOPED_TRACE(chart.program + (png ? " --png" : ""));
            sandbox::Reset();
            sandbox::WriteFile(sandbox::Path(kNetLog), TrafficLog());
            sandbox::WriteFile(sandbox::Path(kTempLog), TemperatureLog());
            std::vector<std::string> args = png ? With(chart.args, {"--png"}) : chart.args;
            // The picture on standard output is the reference for the one written to the file.
            sandbox::RunResult plain = Chart(chart.program, args);
            ASSERT_EQ(plain.status, 0);
            TempDir dir;
            std::string file = dir / "chart";
            sandbox::WriteFile(file, "old picture");
            // 0604 is a mode that neither umask 022 nor 077 gives a new file, so it must have been
            // taken from the old one.
            ASSERT_EQ(::chmod(file.c_str(), 0604), 0);
            sandbox::RunResult r = Chart(chart.program, With(args, {"--output=" + file}));
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out, "");
            EXPECT_TRUE(sandbox::ReadFile(file) == plain.out) << "not the picture of the plain run";
            EXPECT_EQ(Mode(file), 0604u);
            EXPECT_EQ(faults_setup::FreshFiles(dir.path()), std::vector<std::string>{});
        }
    }
}

// The web folder of the cases below and the picture the schedule keeps there.
struct Published {
    TempDir dir;
    // Members are initialised in the order they are declared, and this one uses dir, so dir must
    // stay above it.
    std::string file = dir / "net1.png";
    Published() {
        sandbox::WriteFile(file, "last good picture");
        ::chmod(file.c_str(), 0644);
    }
    // Checks content, mode and neighbours together: a failed run may neither alter the picture nor
    // leave its fresh file beside it.
    void ExpectUntouched() {
        EXPECT_EQ(sandbox::ReadFile(file), "last good picture");
        EXPECT_EQ(Mode(file), 0644u);
        EXPECT_EQ(faults_setup::FreshFiles(dir.path()), std::vector<std::string>{});
    }
};

TEST(PublishOutput, AMessageOrAFailureLeavesTheFileAsItWasAndNoFreshFile) {
    // Only kNoLogs changes the preparation below. The directory and the path in a missing folder
    // are set up for each case, and the other names just say what the case is about.
    enum class Setup { kLogs, kNoLogs, kDirectoryAtFile, kMissingFolder };
    struct Case {
        const char* what;
        std::string program;
        // "DIR" and "MISSING" are replaced as well: by a directory at the file's place and by a
        // file in a folder that does not exist.
        std::vector<std::string> args;  // "FILE" stands for the published file
        Setup setup;
        int status;
        std::string message;  // a pattern for the whole of standard output
    };
    const std::string net_log = sandbox::Path(kNetLog);
    const std::string temp_log = sandbox::Path(kTempLog);
    // Status 1 goes with the chart's own messages and 2 with misused options. A "Runtime error"
    // line repeats its status, an errno value, so the 2 for a missing folder is ENOENT and has
    // nothing to do with the options.
    const Case cases[] = {
        {"no traffic log",
         "netchart",
         {"--png", "-o", "FILE"},
         Setup::kNoLogs,
         1,
         "The file does not exist: \"" + net_log + "\"\\.\n"},
        {"no temperature log",
         "tempchart",
         {"-o", "FILE", "--png"},
         Setup::kNoLogs,
         1,
         "The file does not exist: \"" + temp_log + "\"\\.\n"},
        {"wrong parameter",
         "netchart",
         {"3", "--png", "-o", "FILE"},
         Setup::kLogs,
         1,
         "Incorrect parameter\\(could be \"1\" or \"2\"\\)\\.\n"},
        {"wrong parameter after -o",
         "netchart",
         {"--output", "FILE", "x"},
         Setup::kLogs,
         1,
         "Incorrect parameter\\(could be \"1\" or \"2\"\\)\\.\n"},
        // Judged before the log is read: no log, yet not its message.
        {"-o without a file",
         "netchart",
         {"--png", "-o"},
         Setup::kNoLogs,
         2,
         "Option -o needs a file name after it\\.\n"},
        {"--output without a file",
         "tempchart",
         {"--output"},
         Setup::kNoLogs,
         2,
         "Option -o needs a file name after it\\.\n"},
        {"an empty file name",
         "tempchart",
         {"--output=", "--png"},
         Setup::kNoLogs,
         2,
         "Option -o needs a file name, not an empty one\\.\n"},
        {"-o twice",
         "netchart",
         {"-o", "FILE", "2", "--output=FILE"},
         Setup::kNoLogs,
         2,
         "Option -o is given twice\\.\n"},
        {"--png twice",
         "tempchart",
         {"--png", "-o", "FILE", "--png"},
         Setup::kNoLogs,
         2,
         "Option --png is given twice\\.\n"},
        {"a directory at the file",
         "netchart",
         {"2", "--png", "-o", "DIR"},
         Setup::kDirectoryAtFile,
         21,
         "Runtime error 21 at rename DIR\n"},
        {"a directory at the file",
         "tempchart",
         {"-o", "DIR"},
         Setup::kDirectoryAtFile,
         21,
         "Runtime error 21 at rename DIR\n"},
        {"a missing folder",
         "netchart",
         {"--png", "-o", "MISSING"},
         Setup::kMissingFolder,
         2,
         "Runtime error 2 at create MISSINGDIR/\\.net1\\.png\\.[a-z0-9]{6}\n"},
        {"a missing folder",
         "tempchart",
         {"-o", "MISSING"},
         Setup::kMissingFolder,
         2,
         "Runtime error 2 at create MISSINGDIR/\\.net1\\.png\\.[a-z0-9]{6}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + ": " + c.what);
        sandbox::Reset();
        if (c.setup != Setup::kNoLogs) {
            sandbox::WriteFile(net_log, TrafficLog());
            sandbox::WriteFile(temp_log, TemperatureLog());
        }
        Published web;
        std::string dir_at_file = web.dir / "net2.png";
        fs::create_directory(dir_at_file);
        // The file inside shows afterwards that the directory was neither replaced nor emptied.
        sandbox::WriteFile(dir_at_file + "/kept", "x");
        std::string missing_dir = web.dir / "gone";
        std::string message = c.message;
        // MISSINGDIR has to be replaced before DIR, which is its tail; the other way round the
        // pattern would begin with "MISSING" and the wrong path.
        message = std::regex_replace(message, std::regex("MISSINGDIR"), missing_dir);
        message = std::regex_replace(message, std::regex("DIR"), dir_at_file);
        std::vector<std::string> args;
        for (const std::string& a : c.args) {
            std::string arg =
                std::regex_replace(a, std::regex("MISSING"), missing_dir + "/net1.png");
            // Replacing within the argument also covers forms such as "--output=FILE".
            arg = std::regex_replace(arg, std::regex("FILE"), web.file);
            args.push_back(std::regex_replace(arg, std::regex("DIR"), dir_at_file));
        }
        sandbox::RunResult r = Chart(c.program, args);
        EXPECT_EQ(r.status, c.status);
        // regex_match must fit the whole output, so a message followed by part of a picture fails.
        EXPECT_TRUE(std::regex_match(r.out, std::regex(message))) << r.out;
        web.ExpectUntouched();
        EXPECT_EQ(sandbox::ReadFile(dir_at_file + "/kept"), "x");
        // The chart must not create the missing folder on its own.
        EXPECT_FALSE(fs::exists(missing_dir));
        EXPECT_EQ(faults_setup::FreshFiles(sandbox::Path(common::layout::kWebDir)),
                  std::vector<std::string>{});
    }
}

TEST(PublishOutput, AFullDiskLeavesTheFileAsItWasAndNoFreshFile) {
    // Being root is not enough, as a container may forbid new mount namespaces, so unshare is
    // tried out first.
    MOXBREL_NEED(::geteuid() == 0 && std::system("unshare -m true 2>/dev/null") == 0,
                 "needs root and unshare -m to mount a small tmpfs over the web folder");
    const std::pair<std::string, std::vector<std::string>> runs[] = {
        {"netchart", {"--png"}},
        {"netchart", {"2"}},
        {"tempchart", {"--png"}},
        {"tempchart", {}},
    };
    for (const auto& [program, args] : runs) {
        SCOPED_TRACE(program + (args.empty() ? "" : " " + args[0]));
        sandbox::Reset();
        sandbox::WriteFile(sandbox::Path(kNetLog), TrafficLog());
        sandbox::WriteFile(sandbox::Path(kTempLog), TemperatureLog());
        // Lies outside the small mount, so what the script copies here can still be read once the
        // namespace is gone.
        TempDir out;
        std::string web = out / "web";
        fs::create_directory(web);
        std::string file = web + "/picture";
        std::string command = "'" + sandbox::Program(program) + "'";
        for (const std::string& a : args)
            command += " '" + a + "'";
        command += " -o '" + file + "'";
        // The mount lasts as long as the namespace: what the run left is
        // copied out before the script ends.
        std::string script =
            "set -e\nmount -t tmpfs -o size=64k tmpfs '" + web + "'\n" +
            "printf 'last good picture' > '" + file + "'\n" + "dd if=/dev/zero of='" + web +
            "/filler' bs=4096 2>/dev/null || true\n" + "set +e\n" + command + " > '" + out / "out" +
            "'; echo $? > '" + out / "status" + "'\ncat '" + file + "' > '" + out / "kept" + "'\n" +
            "ls -A '" + web + "' > '" + out / "names" + "'\n";
        // The old picture is written before dd fills the 64 KB, so it has its space. dd is meant
        // to fail, hence "|| true", and "set +e" lets the script go on after the chart fails and
        // record its status.
        sandbox::WriteFile(out / "script", script);
        std::string run = "unshare -m sh '" + out / "script" + "'";
        ASSERT_EQ(std::system(run.c_str()), 0);
        // 28 is ENOSPC. The pattern below names the write, so creating the fresh file still worked
        // on the full disk.
        EXPECT_EQ(sandbox::ReadFile(out / "status"), "28\n");
        std::string said = sandbox::ReadFile(out / "out");
        EXPECT_TRUE(std::regex_match(
            said, std::regex("Runtime error 28 at write " + web + "/\\.picture\\.[a-z0-9]{6}\n")))
            << said;
        EXPECT_EQ(sandbox::ReadFile(out / "kept"), "last good picture");
        // ls -A lists dot files too, so a leftover .picture.* file would appear here.
        EXPECT_EQ(sandbox::ReadFile(out / "names"), "filler\npicture\n");
    }
}

// Stops the run as soon as its fresh file appears, so that the signal comes
// while the picture is being drawn and written. A run that ends before it is
// stopped is tried again.
TEST(PublishOutput, ATerminatingSignalInTheMiddleRemovesTheFreshFile) {
    const std::pair<std::string, std::string> runs[] = {
        {"netchart", "2 --png"},
        {"tempchart", "--png"},
        {"netchart", ""},
    };
    sandbox::Reset();
    sandbox::WriteFile(sandbox::Path(kNetLog), TrafficLog());
    sandbox::WriteFile(sandbox::Path(kTempLog), TemperatureLog());
    NoCoreDumps no_cores;
    for (const auto& [program, args] : runs) {
        for (int sig : EndingSignals()) {
            SCOPED_TRACE(program + " " + args + ", " + strsignal(sig));
            Published web;
            std::string start = web.dir / "start";
            sandbox::WriteScript(start, "exec '" + sandbox::Program(program) + "' " + args +
                                            " -o '" + web.file + "'");
            bool caught = false;
            for (int attempt = 0; attempt < 50 && !caught; ++attempt) {
                int watch = ::inotify_init1(IN_CLOEXEC);
                ASSERT_GE(watch, 0);
                ASSERT_GE(::inotify_add_watch(watch, web.dir.path().c_str(), IN_CREATE), 0);
                launch::Child run(start);
                bool stopped = false;
                alignas(inotify_event) char events[4096];
                pollfd p = {watch, POLLIN, 0};
                while (!stopped && ::poll(&p, 1, 10'000) > 0) {
                    ssize_t n = ::read(watch, events, sizeof events);
                    for (ssize_t at = 0; at < n;) {
                        auto* e = reinterpret_cast<inotify_event*>(events + at);
                        if (e->len > 0 && std::string(e->name).starts_with(".net1.png.")) {
                            ::kill(run.pid(), SIGSTOP);
                            stopped = true;
                        }
                        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                    }
                }
                ::close(watch);
                ASSERT_TRUE(stopped) << "no fresh file appeared";
                // Whether it stopped or ended first; it stays waitable.
                siginfo_t info{};
                ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(run.pid()), &info,
                                   WSTOPPED | WEXITED | WNOWAIT),
                          0);
                if (info.si_code == CLD_STOPPED &&
                    sandbox::ReadFile(web.file) == "last good picture") {
                    caught = true;
                    EXPECT_EQ(faults_setup::FreshFiles(web.dir.path()).size(), 1u);
                    run.Signal(sig);
                    run.Signal(SIGCONT);
                    launch::Outcome r = run.Wait(launch::Seconds(10));
                    EXPECT_FALSE(r.timed_out);
                    EXPECT_EQ(r.signal, sig) << "status " << r.status;
                    web.ExpectUntouched();
                } else {
                    run.Signal(SIGCONT);
                    run.Wait(launch::Seconds(10));
                    sandbox::WriteFile(web.file, "last good picture");
                }
            }
            EXPECT_TRUE(caught) << "never caught a run in the middle";
        }
    }
}

// Under a file size limit (ulimit -f) smaller than the picture, the write
// that reaches it fails: the run ends by the convention, not killed half-way.
TEST(PublishOutput, AWritePastTheFileSizeLimitLeavesTheFileAsItWasAndNoFreshFile) {
    sandbox::Reset();
    sandbox::WriteFile(sandbox::Path(kNetLog), TrafficLog());
    sandbox::WriteFile(sandbox::Path(kTempLog), TemperatureLog());
    for (const ChartRun& chart : kChartRuns) {
        std::string args;
        for (const std::string& a : chart.args)
            args += " " + a;
        SCOPED_TRACE(chart.program + args);
        Published web;
        std::string start = web.dir / "start";
        sandbox::WriteScript(start, "exec prlimit --fsize=51200 '" +
                                        sandbox::Program(chart.program) + "'" + args + " -o '" +
                                        web.file + "'");
        launch::Outcome r = launch::Child(start).Wait(launch::Seconds(30));
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 27);
        EXPECT_TRUE(
            std::regex_match(r.out, std::regex("Runtime error 27 at write " + web.dir.path() +
                                               "/\\.net1\\.png\\.[a-z0-9]{6}\n")))
            << r.out;
        web.ExpectUntouched();
    }
}

// A link at FILE to a device, FIFO or socket is refused like one at FILE
// itself: a root run given -o /dev/stdout must not turn the machine's link
// into a picture. "-o -" is standard output, byte for byte.
TEST(PublishOutput, ALinkToADeviceFifoOrSocketIsRefusedAndADashIsStandardOutput) {
    sandbox::Reset();
    sandbox::WriteFile(sandbox::Path(kNetLog), TrafficLog());
    sandbox::WriteFile(sandbox::Path(kTempLog), TemperatureLog());
    const std::pair<std::string, std::vector<std::string>> runs[] = {
        {"netchart", {"2", "--png"}},
        {"tempchart", {}},
        {"mxexport", {}},
    };
    for (const auto& [program, args] : runs) {
        SCOPED_TRACE(program);
        TempDir dir;
        std::string fifo = dir / "fifo";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::string socket_path = dir / "socket";
        ASSERT_EQ(std::system(("python3 -c 'import socket,sys; "
                               "socket.socket(socket.AF_UNIX).bind(sys.argv[1])' '" +
                               socket_path + "'")
                                  .c_str()),
                  0);
        for (const std::string& target : {std::string("/dev/null"), fifo, socket_path}) {
            SCOPED_TRACE("a link to " + target);
            std::string link = dir / "picture";
            fs::remove(link);
            ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
            sandbox::RunResult r = Chart(program, With(args, {"-o", link}));
            EXPECT_EQ(r.status, 29);
            EXPECT_EQ(r.out, "Runtime error 29 at open " + link + "\n");
            EXPECT_TRUE(fs::is_symlink(link));
            EXPECT_EQ(fs::read_symlink(link), target);
            EXPECT_EQ(faults_setup::FreshFiles(dir.path()), std::vector<std::string>{});
        }
        sandbox::RunResult plain = Chart(program, args);
        ASSERT_EQ(plain.status, 0);
        sandbox::RunResult dash = Chart(program, With(args, {"-o", "-"}));
        EXPECT_EQ(dash.status, 0);
        EXPECT_TRUE(dash.out == plain.out) << "another output";
        EXPECT_FALSE(fs::exists(sandbox::Root() + "/-"));
    }
    struct stat null;
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    EXPECT_TRUE(S_ISCHR(null.st_mode));
}

// /dev/stdout and /dev/fd/1 name standard output's descriptor: with standard
// output on a regular file they lead to that file, and the rename would
// replace the machine's own link by the output. They are refused whatever
// they lead to. The run is made as a user who could not replace them
// anyway, so that this test harms nothing should the refusal ever fail.
TEST(PublishOutput, ANameOfADescriptorIsRefusedWhateverItLeadsTo) {
    sandbox::Reset();
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::string as_nobody =
        ::geteuid() == 0 ? "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    for (const char* name : {"/dev/stdout", "/dev/fd/1"}) {
        SCOPED_TRACE(name);
        const std::string out = dir / "out";
        sandbox::RunResult r = sandbox::Run(
            "/bin/sh", {{"-c", as_nobody + "'" + sandbox::Program("mxexport") + "' -o " + name +
                                   " >'" + out + "'; echo $?"},
                        ""});
        EXPECT_EQ(r.out, "29\n");
        EXPECT_EQ(sandbox::ReadFile(out), std::string("Runtime error 29 at open ") + name + "\n");
        fs::remove(out);
    }
    EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
}

// What is left of the parameters once the options are out is judged as
// without them: no parameter or two and more draw the 10-hour chart, one
// must be 1 or 2.
TEST(PublishOutput, TheOptionsStandAnywhereAndTheRestIsJudgedAsBefore) {
    sandbox::Reset();
    sandbox::WriteFile(sandbox::Path(kNetLog), TrafficLog());
    sandbox::WriteFile(sandbox::Path(kTempLog), TemperatureLog());
    // The first index is the chart's mode less one, the second is 1 for PNG.
    const std::string pictures[][2] = {
        {Chart("netchart", {}).out, Chart("netchart", {"--png"}).out},
        {Chart("netchart", {"2"}).out, Chart("netchart", {"2", "--png"}).out},
    };
    // If both charts looked alike, the cases below could not tell which one was drawn.
    ASSERT_NE(pictures[0][0], pictures[1][0]);
    ASSERT_NE(pictures[0][1], pictures[1][1]);
    struct Case {
        std::vector<std::string> args;  // "FILE" stands for the published file
        int mode;                       // 0: the parameter message
        bool png;
        bool to_file;
    };
    // Options and their file are taken out before the rest is counted. {"2", "--png", "2"} leaves
    // two parameters and so draws chart 1, while an empty string counts as one parameter and gets
    // the message.
    const Case cases[] = {
        {{"--png", "2"}, 2, true, false},
        {{"2", "--png"}, 2, true, false},
        {{"1", "--png"}, 1, true, false},
        {{"-o", "FILE", "2"}, 2, false, true},
        {{"2", "-o", "FILE", "--png"}, 2, true, true},
        {{"--png", "--output", "FILE", "1"}, 1, true, true},
        {{"--output=FILE", "2"}, 2, false, true},
        {{"1", "2", "--png"}, 1, true, false},
        {{"2", "--png", "2"}, 1, true, false},
        {{"2", "-o", "FILE", "x"}, 1, false, true},
        {{"-O", "FILE"}, 1, false, false},  // no option: two parameters
        {{"3", "--png"}, 0, true, false},
        {{"--svg", "-o", "FILE"}, 0, false, true},
        {{"--png", "-x"}, 0, true, false},
        {{"--png", "--output", "FILE", ""}, 0, true, true},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const std::string& a : c.args)
            trace += " '" + a + "'";
        SCOPED_TRACE("netchart" + trace);
        Published web;
        std::vector<std::string> args;
        for (const std::string& a : c.args)
            args.push_back(std::regex_replace(a, std::regex("FILE"), web.file));
        sandbox::RunResult r = Chart("netchart", args);
        // The message goes to standard output even where -o names a file, and that file stays as
        // it was.
        if (c.mode == 0) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, kWrongParameter);
            web.ExpectUntouched();
            continue;
        }
        EXPECT_EQ(r.status, 0);
        // Mode 2 with --png, for example, takes pictures[1][1].
        const std::string& expected = pictures[c.mode - 1][c.png ? 1 : 0];
        if (c.to_file) {
            EXPECT_EQ(r.out, "");
            EXPECT_TRUE(sandbox::ReadFile(web.file) == expected) << "another picture";
        } else {
            EXPECT_TRUE(r.out == expected) << "another picture";
            web.ExpectUntouched();
        }
    }

    // tempchart ignores the rest, wherever the options stand.
    std::string temp_bmp = Chart("tempchart", {}).out;
    std::string temp_png = Chart("tempchart", {"--png"}).out;
    EXPECT_TRUE(Chart("tempchart", {"x", "--png", "2"}).out == temp_png);
    Published web;
    // Junk on both sides of -o must neither cause a message nor change the picture.
    EXPECT_EQ(Chart("tempchart", {"1", "-o", web.file, "junk"}).out, "");
    EXPECT_TRUE(sandbox::ReadFile(web.file) == temp_bmp);
}

// The chart lines of the shipped crontab, run as cron runs them (sh -c, the
// crontab's W): what a run prints is what cron mails, and the picture
// appears only whole. Each systemd unit runs the same command.
TEST(PublishSchedule, TheShippedChartLinesMailEveryMessageAndPublishWholePictures) {
    std::ifstream crontab(std::string(MOXBREL_SOURCE_DIR) + "/contrib/crontab");
    ASSERT_TRUE(crontab) << "no contrib/crontab";
    std::vector<std::string> commands;
    for (std::string line; std::getline(crontab, line);) {
        if (line.empty() || line[0] == '#' || line.find('=') != std::string::npos) continue;
        std::istringstream fields(line);
        std::string field, command;
        for (int i = 0; i < 5; ++i)
            fields >> field;
        std::getline(fields >> std::ws, command);
        // The guard that keeps a line silent once its program is gone.
        std::smatch guard;
        ASSERT_TRUE(std::regex_search(command, guard,
                                      std::regex("^command -v ([a-z]+) >/dev/null && \\1( |$)")))
            << command;
        if (guard[1] == "netchart" || guard[1] == "tempchart") commands.push_back(command);
    }
    ASSERT_EQ(commands.size(), 3u);
    const std::map<std::string, std::pair<std::string, std::string>> pictures = {
        {"net1.png", {"netchart", ""}},
        {"net2.png", {"netchart", "2"}},
        {"temp.png", {"tempchart", ""}},
    };
    const std::string web = sandbox::Path(common::layout::kWebDir);
    auto run = [&](const std::string& command) {
        return sandbox::Run(
            "/bin/sh",
            {{"-c", "PATH='" + fs::path(sandbox::Program("netchart")).parent_path().string() +
                        "':$PATH W='" + web + "'; " + command},
             kMoment});
    };
    std::vector<std::string> published;
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        std::string name = command.substr(command.rfind('/') + 1);
        ASSERT_TRUE(pictures.count(name)) << name;
        published.push_back(name);
        const auto& [program, mode] = pictures.at(name);

        // Before the first sample: the message, on standard output.
        sandbox::Reset();
        sandbox::RunResult r = run(command);
        EXPECT_EQ(r.status, 1);
        std::string log = sandbox::Path(program == "netchart" ? kNetLog : kTempLog);
        EXPECT_EQ(r.out, "The file does not exist: \"" + log + "\".\n");
        EXPECT_EQ(std::distance(fs::directory_iterator(web), fs::directory_iterator()), 0);

        sandbox::WriteFile(sandbox::Path(kNetLog), TrafficLog());
        sandbox::WriteFile(sandbox::Path(kTempLog), TemperatureLog());
        r = run(command);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        picture::Pixels png = picture::DecodePng(sandbox::ReadFile(web + "/" + name));
        picture::Pixels bmp = picture::DecodeBmp(
            Chart(program, mode.empty() ? std::vector<std::string>{} : std::vector{mode}).out);
        EXPECT_EQ(png.error, "");
        EXPECT_TRUE(png.rgb == bmp.rgb) << "not the chart's picture";
        EXPECT_EQ(faults_setup::FreshFiles(web), std::vector<std::string>{});

        // The unit of the same picture runs the same command.
        std::string unit = name.substr(0, name.find('.'));
        std::ifstream service(std::string(MOXBREL_SOURCE_DIR) + "/contrib/systemd/moxbrel-" + unit +
                              ".service");
        std::string exec;
        for (std::string line; std::getline(service, line);)
            if (line.starts_with("ExecStart=")) exec = line.substr(10);
        std::string unguarded = command.substr(command.find("&& ") + 3);
        EXPECT_EQ(exec,
                  std::regex_replace(unguarded, std::regex("\\$W"), "/var/www/htdocs/moxbrel"));
    }
    std::sort(published.begin(), published.end());
    EXPECT_EQ(published, (std::vector<std::string>{"net1.png", "net2.png", "temp.png"}));
}

// The totals line of the shipped crontab, run as cron runs it: the message
// before the first sample, then the page, whole, under its name in the web
// folder, and its unit runs the same command.
TEST(PublishSchedule, TheShippedTotalsLinePublishesThePage) {
    std::ifstream crontab(std::string(MOXBREL_SOURCE_DIR) + "/contrib/crontab");
    ASSERT_TRUE(crontab) << "no contrib/crontab";
    std::vector<std::string> commands;
    for (std::string line; std::getline(crontab, line);)
        if (!line.empty() && line[0] != '#' && line.find("&& nettotals ") != std::string::npos)
            commands.push_back(line.substr(line.find("command -v")));
    ASSERT_EQ(commands.size(), 1u);
    const std::string& command = commands[0];
    const std::string name = command.substr(command.rfind('/') + 1);
    EXPECT_EQ(name, "totals.htm");
    const std::string web = sandbox::Path(common::layout::kWebDir);
    auto run = [&] {
        return sandbox::Run(
            "/bin/sh",
            {{"-c", "PATH='" + fs::path(sandbox::Program("nettotals")).parent_path().string() +
                        "':$PATH W='" + web + "'; " + command},
             kMoment});
    };
    sandbox::Reset();
    sandbox::RunResult r = run();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "The file does not exist: \"" + sandbox::Path(kNetLog) + "\".\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(web), fs::directory_iterator()), 0);

    sandbox::WriteFile(sandbox::Path(kNetLog), TrafficLog());
    r = run();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    const std::string page = sandbox::ReadFile(web + "/" + name);
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n")) << page;
    EXPECT_TRUE(page.ends_with("</html>\n")) << page;
    EXPECT_EQ(faults_setup::FreshFiles(web), std::vector<std::string>{});

    std::ifstream service(std::string(MOXBREL_SOURCE_DIR) + "/contrib/systemd/moxbrel-totals.service");
    std::string exec;
    for (std::string line; std::getline(service, line);)
        if (line.starts_with("ExecStart=")) exec = line.substr(10);
    EXPECT_EQ(exec, std::regex_replace(command.substr(command.find("&& ") + 3), std::regex("\\$W"),
                                       "/var/www/htdocs/moxbrel"));
}

// Every command line of the shipped crontab, run as cron runs it once the
// programs are gone (none on its PATH), says nothing: cron mails nothing.
TEST(PublishSchedule, EveryShippedLineIsSilentOnceItsProgramIsGone) {
    std::ifstream crontab(std::string(MOXBREL_SOURCE_DIR) + "/contrib/crontab");
    ASSERT_TRUE(crontab) << "no contrib/crontab";
    int lines = 0;
    for (std::string line; std::getline(crontab, line);) {
        if (line.empty() || line[0] == '#' ||
            std::regex_match(line, std::regex("[A-Za-z_][A-Za-z0-9_]*=.*")))
            continue;
        std::istringstream fields(line);
        std::string field, command;
        for (int i = 0; i < 5; ++i)
            fields >> field;
        std::getline(fields >> std::ws, command);
        SCOPED_TRACE(command);
        ++lines;
        TempDir empty;
        sandbox::RunResult r = sandbox::Run(
            "/bin/sh", {{"-c", "PATH='" + empty.path() + "' W=/nonexistent; { " + command +
                                   "\n} 2>&1"},
                       ""});
        EXPECT_EQ(r.out, "");
    }
    EXPECT_GE(lines, 6);
}

// Each line of the shipped crontab has its unit, for a machine that runs
// systemd timers instead: a service that runs the same command and a timer
// of the same schedule; and each of the project user's units has its line.
TEST(PublishSchedule, EveryShippedLineHasAUnitOfTheSameCommandAndSchedule) {
    const std::string source = MOXBREL_SOURCE_DIR;
    auto value = [](const std::string& path, const std::string& key) {
        std::ifstream unit(path);
        for (std::string line; std::getline(unit, line);)
            if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
        return std::string();
    };
    // The service of each command, the timers of the user's services.
    std::map<std::string, std::string> units;
    for (const auto& entry : fs::directory_iterator(source + "/contrib/systemd")) {
        const std::string path = entry.path().string();
        if (!path.ends_with(".service") || value(path, "User") != common::layout::kUser) continue;
        units[value(path, "ExecStart")] = path.substr(0, path.size() - 8) + ".timer";
    }
    // The minute fields of the shipped schedule as systemd writes them.
    const std::map<std::string, std::string> calendar{
        {"*", "*-*-* *:*:00"}, {"*/5", "*-*-* *:00/5:00"}, {"*/15", "*-*-* *:00/15:00"}};
    std::ifstream crontab(source + "/contrib/crontab");
    ASSERT_TRUE(crontab) << "no contrib/crontab";
    std::size_t lines = 0;
    for (std::string line; std::getline(crontab, line);) {
        if (line.empty() || line[0] == '#' ||
            std::regex_match(line, std::regex("[A-Za-z_][A-Za-z0-9_]*=.*")))
            continue;
        SCOPED_TRACE(line);
        ++lines;
        std::istringstream fields(line);
        std::string minute, rest, command;
        fields >> minute;
        for (int i = 0; i < 4; ++i) {
            fields >> rest;
            EXPECT_EQ(rest, "*");
        }
        std::getline(fields >> std::ws, command);
        command = command.substr(command.find("&& ") + 3);
        command = std::regex_replace(command, std::regex(" 2>/dev/null$"), "");
        command = std::regex_replace(command, std::regex("\\$W/"), std::string(common::layout::kWebDir));
        ASSERT_TRUE(units.count(command)) << "no unit runs " << command;
        ASSERT_TRUE(calendar.count(minute)) << minute;
        EXPECT_EQ(value(units.at(command), "OnCalendar"), calendar.at(minute)) << units.at(command);
    }
    EXPECT_EQ(lines, units.size());
}

}  // namespace
