#pragma once

#include <fcntl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/file.h"
#include "common/logs/backward.h"
#include "common/logs/traffic.h"

// A log's lines back from its end to a moment, for a program that answers
// for a stretch of time (the day, the billing month) at the same cost however
// old the log is.
//
// Performance-critical: run `bench/run.sh page` before changing it.
namespace logs {

// The blocks a log is read back in: what is read past the line the reading
// stops at is at most one block.
inline constexpr std::size_t kReadBackBlock = std::size_t{1} << 16;

// The accepted lines of a log from its end, in log order: `quick` takes the
// usual lines in place (see SplitSpan) into `taken`, `parse` any other ended
// line into a value or refuses it, and `done` says, of each value taken,
// whether the reading can stop once its span is taken. `expected` lines are
// made room for. Nothing when the log is missing, not a regular file, or a
// read fails: the caller's outcome never depends on a log being readable.
template <class Value, class Quick, class Parse, class Done>
std::vector<Value> ReadBack(const std::string& path, std::size_t expected, Quick&& quick,
                            Parse&& parse, Done&& done) {
    std::vector<Value> values;
    // Room for the lines a sampler writes in the time read back, and the
    // block read past them: no copy as the table grows.
    values.reserve(expected + kReadBackBlock / 16);
    const int fd = common::OpenRegular(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return values;
    common::File log(fd, path);  // closed unchecked on the way out: it was only read
    const std::int64_t size = common::RegularSize(log);
    if (size < 0) return values;
    BackwardReader reader(log, size, kReadBackBlock, BackwardReader::Failure::kStop);
    BackwardReader::Span span;
    std::vector<Value> taken;
    while (reader.Previous(span)) {
        taken.clear();
        SplitSpan(
            span, [&](const char* at) { return quick(at, span.end, taken); },
            [&](const SpanLine& line) {
                Value value;
                if (line.ended && parse(line.text, value)) taken.push_back(value);
            });
        values.insert(values.end(), taken.rbegin(), taken.rend());
        if (std::any_of(taken.begin(), taken.end(), done)) break;
    }
    if (reader.Failed()) return {};
    std::reverse(values.begin(), values.end());
    return values;
}

// The traffic log's accepted lines, in log order, from the last good line
// (both counters 0 or more) stamped before `floor` to the end (and maybe a
// block's lines before it): what the bytes since `floor` are counted from.
// The whole log when no good line lies before `floor`. `now` sizes the table.
std::vector<TrafficSample> TrafficSince(const std::string& path, Number floor, Number now);

}  // namespace logs
