#pragma once

#include <string>
#include <string_view>

namespace common {

// The input/output failure convention: one line "Runtime error <errno> at
// <operation> <path>" on standard output, then the process ends with the error
// number as its exit status. A root run that became the home owner adds, to
// a failure of permission (EACCES), a line saying whose rights it had
// (common/identity.h, RanAsHomeOwner). Every failure exit first undoes what the run has
// pending (see common/cleanup.h).
[[noreturn]] void IoFail(int err, std::string_view operation, std::string_view path);

// IoFail with the errno of the call that just failed (EIO when it left none).
[[noreturn]] void IoFailErrno(std::string_view operation, std::string_view path);

// A failure the program detects itself: the message as one line on standard
// output, then exit status `status`.
[[noreturn]] void FailWithMessage(std::string_view message, int status);

// From now on an allocation that fails, anywhere in the run, ends it by the
// convention above: "Runtime error 12 at allocate <path>", where `path` is
// the file the run is about. The line is built without memory of its own.
void FailOnNoMemory(std::string_view path);
// That end, for memory the run asks the kernel for itself.
[[noreturn]] void NoMemory();

// Writes the text to standard output as it stands; a failure ends the run by
// the convention above.
void WriteStdout(std::string_view text);

}  // namespace common
