#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string_view>

// What a run undoes when it ends early, by a failure exit or by a signal
// that ends it (SIGTERM, SIGINT, SIGHUP and the others, see HandleSignals):
// it removes its fresh, half-written file and ends the
// process group of the tool it is waiting for. A run has at most one of each
// at any time; both live in fixed storage, so a signal handler can use them.
namespace common {

// Called first by every program but mxtime (through StartRun, see
// common/start.h). A reader that goes away makes a write fail with EPIPE,
// and a write past the file size limit with EFBIG, instead of killing the
// run. Every other signal from outside whose default ends the process
// (SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU,
// SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT, the real-time signals)
// undoes what is pending, then ends the run as killed by that signal (one
// that was ignored when the run started, as under nohup, stays ignored).
void HandleSignals();

// Holds all those signals back for its lifetime, so that a file
// created and its registration (or a tool started and its group) happen
// together as far as a handler can tell.
class SignalsHeld {
  public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t old_;
};

// The fresh file that an early end removes. One at a time: registering a
// second while one is pending is a fault of the program, which then aborts
// with a message on standard error (after removing both).
void RemoveOnFailure(std::string_view path);
void ForgetRemoval();

// The process group of the tool now running, which an early end kills; 0
// when no tool runs.
void SetToolGroup(pid_t group);

// Removes the pending file and kills the tool's group. Async-signal-safe.
void UndoPending();

}  // namespace common
