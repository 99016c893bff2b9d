#include "common/command.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "common/cleanup.h"
#include "common/replace.h"

extern char** environ;

namespace common {
namespace {

using Clock = std::chrono::steady_clock;

// SIGCHLD stays blocked while a command runs, so that its end is waited for
// with sigtimedwait: no handler, and no end that slips by unseen between a
// look and a wait.
class ChildEndHeld {
  public:
    ChildEndHeld() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGCHLD);
        ::sigprocmask(SIG_BLOCK, &set_, &old_);
    }
    ~ChildEndHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
    const sigset_t& set() const { return set_; }

  private:
    sigset_t set_;
    sigset_t old_;
};

// Whether the shell has ended by `deadline`. It is left unreaped, so its
// process group keeps its number until we have done with it.
bool EndedBy(pid_t pid, Clock::time_point deadline, const ChildEndHeld& child_end) {
    for (;;) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
            return errno != EINTR;  // ECHILD: nothing left to wait for
        if (info.si_pid == pid) return true;
        auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) return false;
        auto secs = std::chrono::duration_cast<std::chrono::seconds>(left);
        timespec wait{static_cast<std::time_t>(secs.count()),
                      static_cast<long>(std::chrono::nanoseconds(left - secs).count())};
        ::sigtimedwait(&child_end.set(), nullptr, &wait);
    }
}

void Reap(pid_t pid) {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

void CaptureCommand(const std::string& command_line, const std::string& capture_path,
                    std::chrono::milliseconds limit) {
    ReplacementFile capture(capture_path);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, capture.file().fd(), STDOUT_FILENO);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(
        &attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    char sh[] = "/bin/sh";
    char dash_c[] = "-c";
    std::string line = command_line;
    char* argv[] = {sh, dash_c, line.data(), nullptr};

    ChildEndHeld child_end;
    pid_t pid;
    int started;
    {
        SignalsHeld held;
        started = posix_spawn(&pid, sh, &actions, &attr, argv, environ);
        if (started == 0) SetToolGroup(pid);
    }
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (started == 0) {
        if (!EndedBy(pid, Clock::now() + limit, child_end)) {
            ::kill(-pid, SIGTERM);
            EndedBy(pid, Clock::now() + kCommandGrace, child_end);
            ::kill(-pid, SIGKILL);  // whatever of the group is left
        }
        SetToolGroup(0);
        Reap(pid);
    }
    capture.Commit();
}

std::string ShellWord(const std::string& path) {
    bool plain = !path.empty();
    for (char c : path) {
        bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '/' || c == '.' || c == '_' || c == '-' || c == '+' || c == ',';
        if (!safe) plain = false;
    }
    if (plain) return path;
    std::string word = "'";
    for (char c : path) {
        if (c == '\'')
            word += "'\\''";
        else
            word += c;
    }
    return word + "'";
}

}  // namespace common
