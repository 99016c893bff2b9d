/*
 * Each failure is put into one line and handed to Exit, which prints it, undoes what is pending
 * and ends the process.
 */
#include "common/fail.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "common/cleanup.h"
#include "common/file.h"

namespace common {
namespace {

[[noreturn]] void Exit(std::string_view message, int status) {
    // Best effort only: we are already on the way out with a message of our own.
    WriteFully(STDOUT_FILENO, message);
    UndoPending();
    // _Exit runs no destructors or atexit handlers, so UndoPending has to come before it.
    std::_Exit(status);
}

}  // namespace

void IoFail(int err, std::string_view operation, std::string_view path) {
    // A status of 0 would tell the caller that the run succeeded, so EIO stands in.
    if (err <= 0) err = EIO;
    std::string line = "Runtime error " + std::to_string(err) + " at ";
    line.append(operation);
    line += ' ';
    line.append(path);
    line += '\n';
    Exit(line, err);
}

void IoFailErrno(std::string_view operation, std::string_view path) {
    IoFail(errno, operation, path);
}

void FailWithMessage(std::string_view message, int status) {
    std::string line(message);
    line += '\n';
    Exit(line, status);
}

void WriteStdout(std::string_view text) {
    if (int err = WriteFully(STDOUT_FILENO, text)) IoFail(err, "write", "standard output");
}

}  // namespace common
