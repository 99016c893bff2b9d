#include "common/command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cerrno>
#include <ctime>
#include <string>

#include "common/cleanup.h"
#include "common/fail.h"
#include "common/printable.h"
#include "common/replace.h"

extern char** environ;

namespace common {
namespace {

using Clock = std::chrono::steady_clock;

// How much of its tools' error output a run copies at most; what comes
// after is read and dropped, so that no tool waits on a full pipe.
constexpr std::size_t kErrorCopyLimit = 65536;
// What is left of it in this run, over all the tools the run starts.
std::size_t error_copy_room = kErrorCopyLimit;

extern "C" void OnChildEnd(int) {}

// SIGCHLD stays blocked while a command runs and is let through only inside
// the wait for its output (ppoll), where a handler that does nothing ends
// the wait: no end slips by unseen between a look and a wait.
// (Valid signals and storage of its own: the calls cannot fail.)
class ChildEndHeld {
  public:
    ChildEndHeld() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGCHLD);
        ::sigprocmask(SIG_BLOCK, &set, &old_mask_);
        struct sigaction sa {};
        sa.sa_handler = OnChildEnd;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_NOCLDSTOP;
        ::sigaction(SIGCHLD, &sa, &old_action_);
        wait_mask_ = old_mask_;
        sigdelset(&wait_mask_, SIGCHLD);
    }
    ~ChildEndHeld() {
        ::sigaction(SIGCHLD, &old_action_, nullptr);
        ::sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
    }
    ChildEndHeld(const ChildEndHeld&) = delete;
    ChildEndHeld& operator=(const ChildEndHeld&) = delete;
    const sigset_t& wait_mask() const { return wait_mask_; }

  private:
    sigset_t old_mask_;
    sigset_t wait_mask_;
    struct sigaction old_action_ {};
};

// Whether the shell has ended. It is left unreaped, so its process group
// keeps its number until we have done with it.
bool Ended(pid_t pid) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno != EINTR;  // ECHILD: nothing left to wait for
    return info.si_pid == pid;
}

// A setting of the tool's start that cannot be made ends the run before
// the tool starts: without it the tool would hold what the run holds (its
// descriptors, its signal mask, its terminal), or start otherwise than said.
void Arranged(int result, const std::string& capture_path) {
    if (result != 0) IoFail(result, "spawn", capture_path);
}

void Reap(pid_t pid) {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// The read end of a pipe from the tool, and the write end it gets.
class Pipe {
  public:
    explicit Pipe(const std::string& capture_path) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) IoFailErrno("pipe", capture_path);
        // Above the standard descriptors, so that no write meant for the
        // run's own standard error can land in a pipe.
        read_ = Above2(ends[0], capture_path);
        write_ = Above2(ends[1], capture_path);
        // The run waits in ppoll only; the tool's end stays blocking.
        if (::fcntl(read_, F_SETFL, O_NONBLOCK) != 0) IoFailErrno("pipe", capture_path);
    }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int read_end() const { return read_; }
    int write_end() const { return write_; }
    void CloseRead() { Close(read_); }
    void CloseWrite() { Close(write_); }

  private:
    static int Above2(int fd, const std::string& capture_path) {
        if (fd > STDERR_FILENO) return fd;
        int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        ::close(fd);  // a pipe end never written: nothing to lose
        if (moved < 0) IoFailErrno("pipe", capture_path);
        return moved;
    }
    // A pipe's close loses nothing the run wrote: its result tells nothing.
    static void Close(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    int read_ = -1;
    int write_ = -1;
};

// Carries the tool's output into the capture and its error output on to the
// run's own standard error, so that the tool holds no descriptor of the run:
// not the terminal of a run started by hand (with root's rights, before it
// became the panel's user), nor any file of its. The capture is written as
// the output comes, so a full disk shows at once. The error output is made
// printable (see PrintableText) and cut at the run's limit: a tool of a root
// run runs as the user, and any process of the user's may write into its
// standard error, which would otherwise reach root's terminal as it is.
class Streams {
  public:
    Streams(Pipe& out, Pipe& err, File& capture, const std::string& capture_path)
        : out_(out), err_(err), capture_(capture), capture_path_(capture_path) {
        // A standard error the run was started with carries no close-on-exec
        // flag; one that does, or none, is not the run's to write to.
        int flags = ::fcntl(STDERR_FILENO, F_GETFD);
        copy_errors_ = flags >= 0 && !(flags & FD_CLOEXEC);
    }

    // Waits up to `timeout` (or for the shell's end) and moves what came.
    void Pump(Clock::duration timeout, const sigset_t& wait_mask) {
        pollfd fds[3];
        nfds_t n = 0;
        if (out_.read_end() >= 0) fds[n++] = {out_.read_end(), POLLIN, 0};
        if (err_.read_end() >= 0 && pending_.empty()) fds[n++] = {err_.read_end(), POLLIN, 0};
        if (!pending_.empty()) fds[n++] = {STDERR_FILENO, POLLOUT, 0};
        auto secs = std::chrono::duration_cast<std::chrono::seconds>(timeout);
        timespec wait{static_cast<std::time_t>(secs.count()),
                      static_cast<long>(std::chrono::nanoseconds(timeout - secs).count())};
        if (::ppoll(fds, n, &wait, &wait_mask) <= 0) return;  // time up, or the shell ended
        for (nfds_t i = 0; i < n; ++i) {
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == STDERR_FILENO)
                FlushErrors(false);
            else if (fds[i].fd == out_.read_end())
                MoveOutput();
            else
                MoveErrors();
        }
    }

    // What the pipes still hold once the tool's group is gone, without
    // waiting for a writer that has left the group.
    void Drain() {
        while (out_.read_end() >= 0 && MoveOutput()) {
        }
        while (err_.read_end() >= 0 && MoveErrors())
            FlushErrors(true);
        if (copy_errors_) {
            text_.End(pending_);
            NoteLineEnd();
            // One line of its own, on standard error with the copy.
            if (left_out_ > 0)
                pending_ += (line_ended_ ? "(" : "\n(") + std::to_string(left_out_) +
                            " more bytes of the tool's error output left out)\n";
        }
        FlushErrors(true);
    }

  private:
    // False when nothing more is there for now.
    bool MoveOutput() {
        char buf[65536];
        ssize_t n = ::read(out_.read_end(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) return true;
            if (errno == EAGAIN) return false;
            IoFailErrno("read", capture_path_);
        }
        if (n == 0) {
            out_.CloseRead();
            return false;
        }
        if (int err = WriteFully(capture_.fd(), std::string_view(buf, static_cast<std::size_t>(n))))
            IoFail(err, "write", capture_path_);
        return true;
    }

    bool MoveErrors() {
        char buf[4096];
        ssize_t n = ::read(err_.read_end(), buf, sizeof buf);
        if (n < 0) return errno == EINTR;
        if (n == 0) {
            err_.CloseRead();
            return false;
        }
        if (!copy_errors_) return true;
        std::size_t taken = std::min(static_cast<std::size_t>(n), error_copy_room);
        error_copy_room -= taken;
        left_out_ += static_cast<std::size_t>(n) - taken;
        text_.Add(std::string_view(buf, taken), pending_);
        NoteLineEnd();
        return true;
    }

    // Whether the copy so far ends a line: pending_ ends with the last byte
    // of the copy whenever it holds any.
    void NoteLineEnd() {
        if (!pending_.empty()) line_ended_ = pending_.back() == '\n';
    }

    // Writes what waits for standard error, as much as it takes now. An
    // error output that is stuck holds the tool back, as its own write
    // would; at the end whatever it does not take at once is dropped.
    void FlushErrors(bool at_end) {
        while (!pending_.empty()) {
            pollfd fd{STDERR_FILENO, POLLOUT, 0};
            if (at_end && ::poll(&fd, 1, 0) != 1) break;
            ssize_t n = ::write(STDERR_FILENO, pending_.data(),
                                std::min<std::size_t>(pending_.size(), 512));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                copy_errors_ = false;
                break;
            }
            pending_.erase(0, static_cast<std::size_t>(n));
            if (!at_end) return;
        }
        if (at_end || !copy_errors_) pending_.clear();
    }

    Pipe& out_;
    Pipe& err_;
    File& capture_;
    const std::string& capture_path_;
    bool copy_errors_ = false;
    std::string pending_;
    PrintableText text_;
    std::size_t left_out_ = 0;  // bytes read past the run's limit
    bool line_ended_ = true;
};

// Starts `/bin/sh -c command_line` with the descriptors `actions` arrange
// (which it frees) and the environment `envp`, as the run's tool group: in a
// session of its own (a process group of its own, and no controlling
// terminal that anything of the command could reach), every signal at its
// default and none blocked. Returns posix_spawn's result.
int StartShell(const std::string& command_line, posix_spawn_file_actions_t& actions,
               char* const envp[], const std::string& what, pid_t* pid) {
    posix_spawnattr_t attr;
    Arranged(posix_spawnattr_init(&attr), what);
    Arranged(posix_spawnattr_setflags(
                 &attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK),
             what);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    Arranged(posix_spawnattr_setsigdefault(&attr, &all), what);
    Arranged(posix_spawnattr_setsigmask(&attr, &none), what);
    char sh[] = "/bin/sh";
    char dash_c[] = "-c";
    std::string line = command_line;
    char* argv[] = {sh, dash_c, line.data(), nullptr};
    int started;
    {
        SignalsHeld held;
        started = posix_spawn(pid, sh, &actions, &attr, argv, envp);
        if (started == 0) SetToolGroup(*pid);
    }
    // Freeing what was set up above cannot fail.
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return started;
}

}  // namespace

File CaptureCommand(const std::string& command_line, const std::string& capture_path,
                    std::chrono::milliseconds limit) {
    ReplacementFile capture(capture_path);
    Pipe out(capture_path);
    Pipe err(capture_path);

    posix_spawn_file_actions_t actions;
    Arranged(posix_spawn_file_actions_init(&actions), capture_path);
    Arranged(posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0),
             capture_path);
    Arranged(posix_spawn_file_actions_adddup2(&actions, out.write_end(), STDOUT_FILENO),
             capture_path);
    Arranged(posix_spawn_file_actions_adddup2(&actions, err.write_end(), STDERR_FILENO),
             capture_path);
    // Nothing else the run was started with reaches the tool.
    Arranged(posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1), capture_path);
    ChildEndHeld child_end;
    pid_t pid;
    const int started = StartShell(command_line, actions, environ, capture_path, &pid);
    out.CloseWrite();
    err.CloseWrite();
    Streams streams(out, err, capture.file(), capture_path);
    if (started == 0) {
        Clock::time_point deadline = Clock::now() + limit;
        bool terminated = false;
        while (!Ended(pid)) {
            Clock::time_point now = Clock::now();
            if (now < deadline) {
                streams.Pump(deadline - now, child_end.wait_mask());
            } else if (!terminated) {
                ::kill(-pid, SIGTERM);  // the unreaped shell keeps the group there
                terminated = true;
                deadline = now + kCommandGrace;
            } else {
                break;
            }
        }
        // Whatever of the group is left once the shell has ended (a child
        // it started in the background) or the grace has passed.
        ::kill(-pid, SIGKILL);  // ESRCH, a group already gone, is as good
        SetToolGroup(0);
        Reap(pid);
    }
    streams.Drain();
    return capture.PutInPlaceAndReadBack();
}

OwnCommandEnd RunOwnCommand(const std::string& command_line, std::string_view input,
                            const std::string& home, const std::string& what, int* status,
                            std::chrono::milliseconds limit) {
    *status = -1;
    // The whole input waits in the pipe before the command starts (a
    // message is far below a pipe's room), so the run never blocks on a
    // command that does not read it; what does not fit is left out.
    Pipe in(what);
    if (::fcntl(in.write_end(), F_SETFL, O_NONBLOCK) != 0) IoFailErrno("pipe", what);
    while (!input.empty()) {
        const ssize_t n = ::write(in.write_end(), input.data(), input.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        input.remove_prefix(static_cast<std::size_t>(n));
    }
    in.CloseWrite();

    posix_spawn_file_actions_t actions;
    Arranged(posix_spawn_file_actions_init(&actions), what);
    Arranged(posix_spawn_file_actions_adddup2(&actions, in.read_end(), STDIN_FILENO), what);
    Arranged(posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0),
             what);
    Arranged(posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0),
             what);
    Arranged(posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1), what);
    const char* run_path = std::getenv("PATH");
    std::string path_entry = std::string("PATH=") + (run_path != nullptr ? run_path : "/usr/bin:/bin");
    std::string home_entry = "HOME=" + home;
    char lang_entry[] = "LANG=C.UTF-8";
    char* envp[] = {path_entry.data(), home_entry.data(), lang_entry, nullptr};

    ChildEndHeld child_end;
    pid_t pid;
    const int started = StartShell(command_line, actions, envp, what, &pid);
    in.CloseRead();
    if (started != 0) return OwnCommandEnd::kFailed;
    Clock::time_point deadline = Clock::now() + limit;
    bool terminated = false;
    while (!Ended(pid)) {
        Clock::time_point now = Clock::now();
        if (now < deadline) {
            // Nothing to read: the wait ends at the shell's end or the limit.
            auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now);
            timespec wait{static_cast<std::time_t>(left.count() / 1000000000),
                          static_cast<long>(left.count() % 1000000000)};
            ::ppoll(nullptr, 0, &wait, &child_end.wait_mask());
        } else if (!terminated) {
            ::kill(-pid, SIGTERM);
            terminated = true;
            deadline = now + kCommandGrace;
        } else {
            break;
        }
    }
    ::kill(-pid, SIGKILL);
    SetToolGroup(0);
    int wait_status = 0;
    while (::waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
    if (terminated) return OwnCommandEnd::kTimedOut;
    if (WIFEXITED(wait_status)) *status = WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) *status = 128 + WTERMSIG(wait_status);
    return *status == 0 ? OwnCommandEnd::kSucceeded : OwnCommandEnd::kFailed;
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

std::string TrafficCommand(const std::string& interface) {
    return "ifconfig " + ShellWord(interface);
}

}  // namespace common
