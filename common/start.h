#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "common/cleanup.h"
#include "common/fail.h"
#include "common/identity.h"
#include "common/output.h"
#include "common/rootstay.h"
#include "common/split.h"
#include "common/usage.h"

namespace common {

// The first call of every program but mxtime: the signal handling
// (HandleSignals), the end of a run out of memory, which names `main_file`
// (FailOnNoMemory), the answer to --help or --version, and then, for a run
// started as root, the identity of the user who owns the panel's home
// folder `home` (BecomeHomeOwner), or, for a run that stays root, the check
// of the folders on the way to the panel's `files` (CheckRootRun), before
// any file is touched.
inline void StartRun(int argc, char** argv, std::string_view program, std::string (*usage)(),
                     const std::string& home, std::span<const std::string> files,
                     std::string_view main_file) {
    HandleSignals();
    FailOnNoMemory(main_file);
    AnswerHelpOrVersion(argc, argv, program, usage);
    BecomeHomeOwner(home);
    CheckRootRun(home, files);
}

// StartRun of a program with one output (the charts, the exporter): the
// options, FILE of -o among them, are judged before root's rights are given
// up, as a run whose FILE lies in a folder only root may change splits first
// (SplitForRootOutput, with at most what `most_output` allows in FILE's
// folder; no limit without it).
inline void StartRun(int argc, char** argv, std::string_view program, std::string (*usage)(),
                     const std::string& home, std::span<const std::string> files,
                     std::string_view main_file, std::span<const Option> options,
                     MostOutput most_output = nullptr) {
    HandleSignals();
    FailOnNoMemory(main_file);
    AnswerHelpOrVersion(argc, argv, program, usage);
    const Parameters parameters(argc, argv, options);
    SplitForRootOutput(home, parameters.Value(kOutputOption.name), most_output);
    BecomeHomeOwner(home);
    CheckRootRun(home, files);
}

}  // namespace common
