#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/sandbox.h"

// The one way the tests start a sandboxed program (sandbox::Run too), under
// the conditions a fault test needs: its standard output on a chosen file or
// closed, a reader that goes away early, a signal while it runs, a time limit
// so that a hang fails the test instead of stopping the suite. Its input is
// /dev/null, the fake tools come first on PATH, TZ is UTC, and the clock is
// the machine's unless the options stop it.
namespace launch {

using Seconds = std::chrono::duration<double>;

enum class Out {
    kCapture,   // a pipe read to its end
    kDevFull,   // "/dev/full": every write fails with ENOSPC
    kClosed,    // no standard output at all
    kReadSome,  // a pipe whose reader takes `read_limit` bytes and goes away
    kTerminal,  // a pseudo-terminal in raw mode, read to its end
};

struct Outcome {
    int status = -1;         // exit status, or -1 when it did not exit
    int signal = 0;          // the signal that ended it, or 0
    bool timed_out = false;  // it was still running at the limit and was killed
    std::string out;
    Seconds took{};
};

class Child {
  public:
    explicit Child(const std::string& program, Out out = Out::kCapture, std::size_t read_limit = 0,
                   const sandbox::RunOptions& options = {});
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    Child(Child&& other) noexcept;
    ~Child();

    pid_t pid() const { return pid_; }
    void Signal(int sig) const;
    // Until the program ends or `limit` has passed (then it is killed).
    Outcome Wait(Seconds limit = Seconds(60));
    // Until the program ends, however long that takes.
    Outcome WaitToEnd();

  private:
    Outcome Ended(int status, Outcome outcome);

    pid_t pid_ = -1;
    int pipe_ = -1;
    std::size_t read_limit_ = 0;
    std::chrono::steady_clock::time_point start_;
};

Outcome Run(const std::string& program, Out out = Out::kCapture, std::size_t read_limit = 0);

// The process has ended (it is gone or only waits to be reaped).
bool Gone(pid_t pid);
// Waits up to `limit` for the file to hold something; its content then.
std::string AwaitContent(const std::string& path, Seconds limit = Seconds(10));

}  // namespace launch
