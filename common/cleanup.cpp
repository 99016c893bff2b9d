#include "common/cleanup.h"

#include <limits.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/file.h"

namespace common {
namespace {

// The signals from outside whose default ends the process. The ones a fault
// of the run raises itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP,
// SIGSYS) keep their default, for a core dump and the sanitizers.
constexpr int kTerminating[] = {
    SIGTERM,   SIGINT,  SIGHUP,    SIGQUIT, SIGALRM, SIGUSR1,
    SIGUSR2,   SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// Written only while the terminating signals are held, read by the handler.
char pending_path[PATH_MAX];
volatile std::sig_atomic_t path_pending = 0;
volatile std::sig_atomic_t tool_group = 0;

// kTerminating and the real-time signals, whose number the C library
// tells only at run time (it keeps the lowest few for itself).
// The sigset and sigaction calls of this file are handed valid signals and
// their own storage only, where they cannot fail: their results go unread.
sigset_t TerminatingSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kTerminating)
        sigaddset(&set, sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        sigaddset(&set, sig);
    return set;
}

// An internal error on the way to abort: best effort.
void Say(std::string_view text) {
    WriteFully(STDERR_FILENO, text);
}

extern "C" void OnTerminatingSignal(int sig) {
    UndoPending();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    // The signal is blocked while its own handler runs, so without this unblocking the raise would
    // only leave it pending.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);  // not reached
}

}  // namespace

void HandleSignals() {
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &sa, nullptr);
    // A parent that ignored SIGCHLD would have the tools reaped behind our
    // back, and the wait for them would last until the time limit.
    sa.sa_handler = SIG_DFL;
    ::sigaction(SIGCHLD, &sa, nullptr);

    // A write past the file size limit (ulimit -f) then fails with EFBIG and
    // ends the run by the convention, which removes the fresh file; the
    // tools start with every signal at its default (see CaptureCommand).
    sa.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &sa, nullptr);

    sa.sa_handler = OnTerminatingSignal;
    sa.sa_mask = TerminatingSet();
    for (int sig = 1; sig < NSIG; ++sig) {
        if (!sigismember(&sa.sa_mask, sig)) continue;
        struct sigaction old {};
        ::sigaction(sig, nullptr, &old);
        if (old.sa_handler != SIG_IGN) ::sigaction(sig, &sa, nullptr);
    }
}

// Saves the old mask for the destructor to put back, so a nested holder leaves the signals blocked
// for the outer one.
SignalsHeld::SignalsHeld() {
    sigset_t set = TerminatingSet();
    ::sigprocmask(SIG_BLOCK, &set, &old_);
}

SignalsHeld::~SignalsHeld() {
    ::sigprocmask(SIG_SETMASK, &old_, nullptr);
}

void RemoveOnFailure(std::string_view path) {
    SignalsHeld held;
    if (path_pending) {
        Say("internal error: a second fresh file ");
        Say(path);
        Say(" while ");
        Say(pending_path);
        Say(" is pending\n");
        UndoPending();
        ::unlink(std::string(path).c_str());  // best effort on the way to abort
        std::abort();
    }
    if (path.size() >= sizeof pending_path) {
        Say("internal error: a path too long to clean up\n");
        std::abort();
    }
    std::memcpy(pending_path, path.data(), path.size());
    pending_path[path.size()] = '\0';
    path_pending = 1;
}

void ForgetRemoval() {
    SignalsHeld held;
    path_pending = 0;
}

void SetToolGroup(pid_t group) {
    tool_group = group;
}

// Best effort, on the way out: nothing is left to report a failure to.
void UndoPending() {
    if (path_pending) ::unlink(pending_path);
    // A negative number addresses the whole group; zero must be kept out, as it would signal the
    // run's own group.
    if (tool_group > 0) ::kill(-tool_group, SIGKILL);
}

}  // namespace common
