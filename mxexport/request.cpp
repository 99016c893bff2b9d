#include "mxexport/request.h"

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "common/fail.h"
#include "common/logs/traffic.h"
#include "common/split.h"
#include "mxexport/paths.h"

namespace mxexport {
namespace {

// An optional minus and digits, within what a log's stamp can hold: the
// whole text read as the logs read a field.
std::optional<std::int64_t> ParseStamp(std::string_view text) {
    logs::Number stamp;
    if (!logs::ReadNumber(text, stamp) || !text.empty()) return std::nullopt;
    return stamp;
}

}  // namespace

Request SettleRequest(const common::Parameters& parameters) {
    const auto& rest = parameters.Rest();
    if (rest.size() > 1)
        common::FailWithMessage("Unknown parameter \"" + rest[1] +
                                    "\" (could be --openmetrics, --since EPOCH or -o FILE).",
                                2);
    Request request;
    request.openmetrics = parameters.Has(kOpenMetricsOption.name);
    // Without the option `since` stays empty, which WriteOpenMetrics takes as no lower limit.
    if (const std::string* since = parameters.Value(kSinceOption.name)) {
        request.since = ParseStamp(*since);
        if (!request.since)
            common::FailWithMessage(
                "Option --since needs a stamp in epoch seconds, not \"" + *since + "\".", 2);
        if (!request.openmetrics)
            common::FailWithMessage("Option --since goes with --openmetrics.", 2);
    }
    return request;
}

std::size_t MostOutput(const std::string& folder) {
    // The same folder, whatever links lead to the collector's.
    struct stat at {};
    struct stat collector {};
    bool in_collector = ::stat(folder.c_str(), &at) == 0 &&
                        ::stat(paths::kCollectorDir.c_str(), &collector) == 0 &&
                        at.st_dev == collector.st_dev && at.st_ino == collector.st_ino;
    return in_collector ? kMostTextfile : common::kNoOutputLimit;
}

}  // namespace mxexport
