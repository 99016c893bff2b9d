#include "common/fail.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace common {
namespace {

std::string& PendingRemoval() {
    static std::string path;
    return path;
}

// Best effort only: we are already on the way out with a message of our own.
void WriteAllQuietly(std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

[[noreturn]] void Exit(int status) {
    if (!PendingRemoval().empty()) ::unlink(PendingRemoval().c_str());
    std::_Exit(status);
}

}  // namespace

void IoFail(int err, std::string_view operation, std::string_view path) {
    if (err <= 0) err = EIO;
    std::string line = "Runtime error " + std::to_string(err) + " at ";
    line.append(operation);
    line += ' ';
    line.append(path);
    line += '\n';
    WriteAllQuietly(line);
    Exit(err);
}

void IoFailErrno(std::string_view operation, std::string_view path) {
    IoFail(errno, operation, path);
}

void FailWithMessage(std::string_view message, int status) {
    std::string line(message);
    line += '\n';
    WriteAllQuietly(line);
    Exit(status);
}

void RemoveOnFailure(std::string path) {
    PendingRemoval() = std::move(path);
}

void WriteStdout(std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) IoFailErrno("write", "standard output");
        if (n == 0) IoFail(EIO, "write", "standard output");
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace common
