#pragma once

#include <string>
#include <string_view>

#include "common/cleanup.h"
#include "common/usage.h"

namespace common {

// The first call of every program but mxtime: the signal handling
// (HandleSignals), then the answer to --help or --version.
inline void StartRun(int argc, char** argv, std::string_view program, std::string (*usage)()) {
    HandleSignals();
    AnswerHelpOrVersion(argc, argv, program, usage);
}

}  // namespace common
