#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "common/file.h"
#include "common/logs/backward.h"

// The newest lines of a log, for a reader that needs only its latest sample:
// found from the log's end, at a cost that does not grow with the log.
namespace logs {

// The newest line of the open log for which `accept` is true; false when
// none is. Lines end at LF, CR or CR LF and count with their first 255
// characters, as a forward reading (common::LineReader) gives them; a last
// line without its end does not count, as it may still be being written.
// A regular file is read backward from its end in blocks of `block` bytes
// (BackwardReader, with its `failure`), as far back as the line found, and
// with a `look_back` no further than that many bytes before the end (see
// BackwardReader's floor). Anything else is read forward, whole, where a
// read fails the run as any read does; with Failure::kStop it is not read
// and nothing is found.
bool FindNewestLine(common::File& log, const std::function<bool(std::string_view)>& accept,
                    std::size_t block = 1 << 16,
                    BackwardReader::Failure failure = BackwardReader::Failure::kEndRun,
                    std::int64_t look_back = -1);

}  // namespace logs
