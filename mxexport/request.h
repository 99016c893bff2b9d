#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/output.h"

namespace mxexport {

inline constexpr common::Option kOpenMetricsOption{"--openmetrics", "", false};
inline constexpr common::Option kSinceOption{"--since", "", true, "a stamp in epoch seconds"};
inline constexpr std::array<common::Option, 3> kOptions{common::kOutputOption, kOpenMetricsOption,
                                                        kSinceOption};

struct Request {
    bool openmetrics = false;
    std::optional<std::int64_t> since;
};

// What the parameters ask for. A parameter no option took, a --since that
// is not a whole number of seconds, or --since without --openmetrics ends
// the run with exit status 2 and one line, before any log is read.
Request SettleRequest(const common::Parameters& parameters);

// The most a root run hands to a file in the node exporter's collector
// folder (see common/split.h): the collector reads that folder on every
// scrape, so a log of the user's must not swell the file it serves. An -o
// anywhere else (the history for a backfill, say) has no such limit.
inline constexpr std::size_t kMostTextfile = 1 << 20;
std::size_t MostOutput(const std::string& folder);

}  // namespace mxexport
