#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The newest complete line of a log, found from the log's end: what a reader
// that needs only the latest sample reads, at a cost that does not grow with
// the log.
namespace statuspage {

// How far back from a log's end its newest line is looked for: a sampler's
// line is some twenty bytes, and a huge log without line ends (a disk
// error's zeros) must not be read whole on every run.
inline constexpr std::int64_t kLookBack = std::int64_t{1} << 20;

// The last line of the file that ends with a line end (LF, CR or CR LF),
// without its end and cut at 255 characters. A last line still being written
// (no end yet) is passed over. Only the file's last kLookBack bytes are read:
// the line counts when it lies there with the line end before it, or starts
// the file. No value when the file is missing, is not a regular file (a FIFO
// is never waited on), cannot be read, or holds no such line. Never fails the
// run: it serves readers whose outcome must not hang on the log. The file is
// read backward in blocks of `block` bytes (see BackwardReader), only as far
// back as the block that holds that line's start.
std::optional<std::string> LastEndedLine(const std::string& path, std::size_t block = 4096);

}  // namespace statuspage
