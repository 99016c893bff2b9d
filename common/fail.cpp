#include "common/fail.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/cleanup.h"
#include "common/file.h"
#include "common/identity.h"

namespace common {
namespace {

// A line of standard output built in fixed storage: the report of a run out
// of memory must not need any. A line longer than the storage goes out in
// pieces.
class Line {
  public:
    Line& operator<<(std::string_view text) {
        while (!text.empty()) {
            if (used_ == sizeof text_) Flush();
            std::size_t n = std::min(text.size(), sizeof text_ - used_);
            std::memcpy(text_ + used_, text.data(), n);
            used_ += n;
            text.remove_prefix(n);
        }
        return *this;
    }
    Line& operator<<(int number) {
        char digits[16];
        char* at = digits + sizeof digits;
        unsigned rest = static_cast<unsigned>(number);
        do {
            *--at = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
        return *this << std::string_view(at, static_cast<std::size_t>(digits + sizeof digits - at));
    }
    // Best effort only: we are already on the way out with a message of our own.
    void Flush() {
        WriteFully(STDOUT_FILENO, std::string_view(text_, used_));
        used_ = 0;
    }

  private:
    char text_[PATH_MAX + 64];
    std::size_t used_ = 0;
};

[[noreturn]] void Exit(Line& line, int status) {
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
    Line line;
    line << "Runtime error " << err << " at " << operation << " " << path << "\n";
    // A root run that became the user may be refused what root may do.
    if (err == EACCES) line << RanAsHomeOwner();
    Exit(line, err);
}

void IoFailErrno(std::string_view operation, std::string_view path) {
    IoFail(errno, operation, path);
}

void FailWithMessage(std::string_view message, int status) {
    Line line;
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
