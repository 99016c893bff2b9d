// Preloaded into a program under test: the posix_spawn_* call named by
// MOXBREL_FAIL_CALL returns the error MOXBREL_FAIL_ERROR and does nothing;
// every other call goes on to the C library. It shows what a program does
// when one setting of a tool's start cannot be made, which no real machine
// brings about on demand.
//
// The C library's declarations are left out (<spawn.h>): only the calls'
// names and their arguments' places matter to the link.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

namespace {

// 0 when `call` is to go on; the error to return in its place otherwise.
int Failing(const char* call) {
    const char* failing = std::getenv("MOXBREL_FAIL_CALL");
    const char* error = std::getenv("MOXBREL_FAIL_ERROR");
    if (failing == nullptr || error == nullptr || std::strcmp(failing, call) != 0) return 0;
    return std::atoi(error);
}

template <typename Fn>
Fn Next(const char* call) {
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, call));
}

}  // namespace

#define MOXBREL_PASS_ON(call, params, args)       \
    extern "C" int call params {                  \
        if (int err = Failing(#call)) return err; \
        using Fn = int(*) params;                 \
        static const Fn next = Next<Fn>(#call);   \
        return next args;                         \
    }

MOXBREL_PASS_ON(posix_spawn_file_actions_init, (void* a), (a))
MOXBREL_PASS_ON(posix_spawn_file_actions_addopen,
                (void* a, int fd, const char* path, int flags, unsigned mode),
                (a, fd, path, flags, mode))
MOXBREL_PASS_ON(posix_spawn_file_actions_adddup2, (void* a, int fd, int to), (a, fd, to))
MOXBREL_PASS_ON(posix_spawn_file_actions_addclosefrom_np, (void* a, int from), (a, from))
MOXBREL_PASS_ON(posix_spawnattr_init, (void* a), (a))
MOXBREL_PASS_ON(posix_spawnattr_setflags, (void* a, short flags), (a, flags))
MOXBREL_PASS_ON(posix_spawnattr_setsigdefault, (void* a, const void* set), (a, set))
MOXBREL_PASS_ON(posix_spawnattr_setsigmask, (void* a, const void* set), (a, set))
MOXBREL_PASS_ON(posix_spawn,
                (int* pid, const char* path, const void* actions, const void* attr,
                 char* const argv[], char* const envp[]),
                (pid, path, actions, attr, argv, envp))
