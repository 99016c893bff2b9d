#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <vector>

// The signals from outside that end a run and make it undo what it has
// pending first: every standard one whose default ends the process, less
// those a fault of the run raises itself, and the real-time ones at both
// ends of their range and one inside it.
inline std::vector<int> EndingSignals() {
    return {SIGTERM,   SIGINT,  SIGHUP, SIGQUIT, SIGALRM,   SIGUSR1,  SIGUSR2,      SIGXCPU,
            SIGVTALRM, SIGPROF, SIGIO,  SIGPWR,  SIGSTKFLT, SIGRTMIN, SIGRTMIN + 3, SIGRTMAX};
}

// SIGQUIT and SIGXCPU end a process with a core dump: none for the runs a
// test starts (they inherit the limit) while it lasts.
class NoCoreDumps {
  public:
    NoCoreDumps() {
        ::getrlimit(RLIMIT_CORE, &old_);
        struct rlimit none = old_;
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_CORE, &none);
    }
    ~NoCoreDumps() { ::setrlimit(RLIMIT_CORE, &old_); }
    NoCoreDumps(const NoCoreDumps&) = delete;
    NoCoreDumps& operator=(const NoCoreDumps&) = delete;

  private:
    struct rlimit old_ {};
};
