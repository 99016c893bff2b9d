// mxtime: the current epoch seconds, for scripts, as the logs' stamps: a
// signed 64-bit count.
#include <cstdint>
#include <ctime>
#include <string>

#include "common/clock.h"  // only its check that time_t has 64 bits: nothing is linked
#include "common/usage.h"
#include "common/writefully.h"

static std::string Usage() {
    return "Usage: mxtime\n"
           "Prints the seconds since 1970-01-01 00:00:00 UTC as one line, for scripts.\n"
           "Reads and writes no file; parameters other than --help and --version are\n"
           "ignored. See mxtime(1) and moxbrel(7).\n";
}

int main(int argc, char** argv) {
    common::AnswerHelpOrVersion(argc, argv, "mxtime", Usage);
    // Checked like every other program's output: a line that never arrived
    // (a full disk, a closed output) is no success.
    common::WriteStdoutOrExit(std::to_string(static_cast<std::int64_t>(std::time(nullptr))) + "\n");
    return 0;
}
