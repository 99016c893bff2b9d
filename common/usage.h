#pragma once

// --help and --version, answered before a program does anything else.
// Header-only, because mxtime links nothing else of the repository.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/writefully.h"

#ifndef MOXBREL_VERSION
#error "MOXBREL_VERSION comes from the project version in CMakeLists.txt"
#endif

namespace common {

// When the first parameter is exactly "--help", writes the usage text; when
// it is exactly "--version", the line "<program> (moxbrel) <version>". Either
// way the run ends there with exit status 0, before any tool is started or
// any file touched. Any other parameters return to the caller untouched.
inline void AnswerHelpOrVersion(int argc, char** argv, std::string_view program,
                                std::string (*usage)()) {
    if (argc < 2) return;
    std::string_view first = argv[1];
    if (first == "--help") {
        WriteStdoutOrExit(usage());
    } else if (first == "--version") {
        std::string line(program);
        line += " (moxbrel) " MOXBREL_VERSION "\n";
        WriteStdoutOrExit(line);
    } else {
        return;
    }
    std::_Exit(0);
}

}  // namespace common
