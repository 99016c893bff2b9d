#include "common/logs/newest.h"

#include <optional>
#include <string>
#include <vector>

#include "common/linereader.h"

namespace logs {
namespace {

// A log that cannot be read backward: the last line `accept` takes is kept,
// and taken again at the end, as `accept` may keep what it read.
bool FindForward(common::File& log, const std::function<bool(std::string_view)>& accept) {
    common::LineReader lines(log);
    std::optional<std::string> newest;
    while (!lines.AtEnd()) {
        const std::string_view line = lines.ReadLine();
        if (lines.Ended() && accept(line)) newest = line;
    }
    return newest && accept(*newest);
}

}  // namespace

bool FindNewestLine(common::File& log, const std::function<bool(std::string_view)>& accept,
                    std::size_t block, BackwardReader::Failure failure, std::int64_t look_back) {
    // Appends after this moment lie beyond the size taken here.
    const std::int64_t size = common::RegularSize(log);
    if (size < 0) return failure == BackwardReader::Failure::kEndRun && FindForward(log, accept);
    BackwardReader reader(log, size, block, failure, look_back < 0 ? 0 : size - look_back);
    BackwardReader::Span span;
    std::vector<std::string_view> lines;
    while (reader.Previous(span)) {
        lines.clear();
        SplitSpan(span, [&](const SpanLine& line) {
            if (line.ended) lines.push_back(line.text);
        });
        for (auto newest = lines.rbegin(); newest != lines.rend(); ++newest)
            if (accept(*newest)) return true;
    }
    return false;
}

}  // namespace logs
