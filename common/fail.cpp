#include "common/fail.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/cleanup.h"
#include "common/file.h"
#include "common/writefully.h"
#include "common/identity.h"

namespace common {
namespace {

[[noreturn]] void Exit(FixedLine& line, int status) {
    line.Flush();
    UndoPending();
    std::_Exit(status);
}

// The file an allocation failure names, kept where no allocation is needed.
char memory_path[PATH_MAX];

// The programs' fixed paths are built before main: a shortage while they
// are names the program as it was started, until StartRun names the file
// of the run. Set up before any other of the program's static objects.
struct NoMemoryFromTheStart {
    NoMemoryFromTheStart() { FailOnNoMemory(program_invocation_name); }
};
__attribute__((init_priority(101))) NoMemoryFromTheStart from_the_start;

}  // namespace

void IoFail(int err, std::string_view operation, std::string_view path) {
    if (err <= 0) err = EIO;
    FixedLine line;
    line.RuntimeError(err, operation, path);
    // A root run that became the user may be refused what root may do.
    if (err == EACCES) line << RanAsHomeOwner();
    Exit(line, err);
}

void IoFailErrno(std::string_view operation, std::string_view path) {
    IoFail(errno, operation, path);
}

void FailWithMessage(std::string_view message, int status) {
    FixedLine line;
    line << message << "\n";
    Exit(line, status);
}

void FailOnNoMemory(std::string_view path) {
    // The programs' own fixed paths, which fit.
    path = path.substr(0, sizeof memory_path - 1);
    std::memcpy(memory_path, path.data(), path.size());
    memory_path[path.size()] = '\0';
    std::set_new_handler(NoMemory);
}

void NoMemory() {
    IoFail(ENOMEM, "allocate", memory_path);
}

void WriteStdout(std::string_view text) {
    if (int err = WriteFully(STDOUT_FILENO, text)) IoFail(err, "write", "standard output");
}

}  // namespace common
