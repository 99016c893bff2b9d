#include "tests/support/launch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "tests/support/sandbox.h"

extern char** environ;

namespace launch {
namespace {

// Inherited entries for the names set below are dropped first, so the child never sees two values
// for one of them. "FAKETIME" is matched without its "=", which drops FAKETIME_DONT_RESET and its
// like too.
std::vector<std::string> Environment(const sandbox::RunOptions& options) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view v(*e);
        if (v.starts_with("PATH=") || v.starts_with("LD_PRELOAD=") || v.starts_with("FAKETIME") ||
            v.starts_with("TZ="))
            continue;
        env.emplace_back(v);
    }
    const char* path = std::getenv("PATH");
    env.push_back("PATH=" + sandbox::FakeBin() + ":" + (path ? path : "/usr/bin:/bin"));
    env.push_back("TZ=UTC");
    if (!options.frozen_clock.empty()) {
        env.push_back(std::string("LD_PRELOAD=") + MOXBREL_LIBFAKETIME);
        env.push_back("FAKETIME=" + options.frozen_clock);
        env.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
        env.push_back("FAKETIME_DONT_RESET=1");
    }
    return env;
}

}  // namespace

Child::Child(const std::string& program, Out out, std::size_t read_limit,
             const sandbox::RunOptions& options)
    : read_limit_(out == Out::kReadSome ? read_limit : SIZE_MAX),
      start_(std::chrono::steady_clock::now()) {
    std::vector<std::string> env = Environment(options);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args{program};
    args.insert(args.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    int fds[2] = {-1, -1};
    if (out == Out::kCapture || out == Out::kReadSome) {
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    } else if (out == Out::kTerminal) {
        fds[0] = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fds[0] < 0 || ::grantpt(fds[0]) != 0 || ::unlockpt(fds[0]) != 0)
            throw std::runtime_error("posix_openpt");
        fds[1] = ::open(::ptsname(fds[0]), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios raw{};
        if (fds[1] < 0 || ::tcgetattr(fds[1], &raw) != 0) throw std::runtime_error("pty");
        ::cfmakeraw(&raw);
        if (::tcsetattr(fds[1], TCSANOW, &raw) != 0) throw std::runtime_error("pty");
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    } else if (out == Out::kDevFull) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
    }
    int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (fds[1] >= 0) ::close(fds[1]);
    pipe_ = fds[0];
    if (rc != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
}

// With both handles at -1 the destructor of the moved-from object has nothing to wait for or
// close.
Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      pipe_(std::exchange(other.pipe_, -1)),
      read_limit_(other.read_limit_),
      start_(other.start_) {}

Child::~Child() {
    // The limit counts from start_, so zero has already passed: a program still running is killed
    // and reaped, and no zombie is left.
    if (pid_ > 0) Wait(Seconds(0));
    if (pipe_ >= 0) ::close(pipe_);
}

void Child::Signal(int sig) const {
    ::kill(pid_, sig);
}

// Alternates between waiting up to 5 ms for output and asking waitpid, without blocking, whether
// the program has ended. The time limit runs from the spawn, not from this call.
Outcome Child::Wait(Seconds limit) {
    Outcome outcome;
    auto deadline = start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(limit);
    int status = 0;
    for (;;) {
        if (pipe_ >= 0) {
            pollfd p = {pipe_, POLLIN, 0};
            if (::poll(&p, 1, 5) > 0) {
                char buf[65536];
                // With a limit of 100000 and 65536 bytes taken, room is 34464, so the output stops
                // exactly at the limit.
                std::size_t room = std::min(sizeof buf, read_limit_ - outcome.out.size());
                ssize_t n = ::read(pipe_, buf, room);
                if (n > 0) outcome.out.append(buf, static_cast<std::size_t>(n));
                if (n <= 0 || outcome.out.size() == read_limit_) {
                    ::close(pipe_);  // the end of the output, or a reader that has had enough
                    pipe_ = -1;
                }
                continue;
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_ && pipe_ < 0) break;
        if (r == pid_) {
            // Ended; what it wrote may still wait in the pipe.
            char buf[65536];
            ssize_t n;
            while ((n = ::read(pipe_, buf, sizeof buf)) > 0)
                outcome.out.append(buf, static_cast<std::size_t>(n));
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            outcome.timed_out = true;
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
    }
    return Ended(status, std::move(outcome));
}

Outcome Child::WaitToEnd() {
    Outcome outcome;
    char buf[65536];
    // Output is read to its end before waitpid, as a child blocked on a full pipe would never
    // exit.
    while (pipe_ >= 0) {
        ssize_t n = ::read(pipe_, buf, std::min(sizeof buf, read_limit_ - outcome.out.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n > 0) outcome.out.append(buf, static_cast<std::size_t>(n));
        if (n <= 0 || outcome.out.size() == read_limit_) {
            ::close(pipe_);
            pipe_ = -1;
        }
    }
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    return Ended(status, std::move(outcome));
}

Outcome Child::Ended(int status, Outcome outcome) {
    // Once reaped, the pid may be given to another process, so the destructor must not wait for it
    // or kill it.
    pid_ = -1;
    outcome.took = std::chrono::steady_clock::now() - start_;
    // An exit with code 3 gives status 3 and signal 0; death by SIGKILL leaves status at -1 and
    // sets signal to 9.
    if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    return outcome;
}

Outcome Run(const std::string& program, Out out, std::size_t read_limit) {
    return Child(program, out, read_limit).Wait();
}

bool Gone(pid_t pid) {
    // Signal 0 only probes. A failure other than ESRCH, such as EPERM, means that the process
    // exists.
    if (::kill(pid, 0) != 0) return errno == ESRCH;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name stands in parentheses and may hold a ")" itself, so the last one counts: in
    // "7 (a) b) Z 1" the state is two characters after it. No parenthesis at all means the entry
    // vanished after the probe.
    std::size_t paren = line.rfind(')');
    return paren == std::string::npos || line.substr(paren + 2, 1) == "Z";
}

std::string AwaitContent(const std::string& path, Seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::ifstream in(path);
        std::ostringstream s;
        s << in.rdbuf();
        // A file that does not exist yet reads as empty, so this also waits for it to appear. Past
        // the deadline the result may be empty.
        if (!s.str().empty() || std::chrono::steady_clock::now() > deadline) return s.str();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace launch
