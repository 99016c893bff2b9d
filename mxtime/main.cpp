// mxtime: the current epoch seconds, for scripts. Printed as the platform's
// unsigned long, so a clock past 2038 never shows a minus sign.
#include <ctime>
#include <string>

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
    common::WriteStdoutOrExit(std::to_string(static_cast<unsigned long>(std::time(nullptr))) +
                              "\n");
    return 0;
}
