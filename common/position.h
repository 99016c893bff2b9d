#pragma once

#include <cstddef>
#include <cstdint>

#include "common/file.h"

// Where in a file the next read starts, for a reader that comes back to a
// place it has passed.
namespace common {

// The offset of the next read, or -1 when the file has none (a pipe).
std::int64_t ReadPosition(File& file);

// The next read starts at `offset`.
void SeekTo(File& file, std::int64_t offset);

// The size of the file now, for a reader that starts from its end.
std::int64_t FileSize(File& file);

// Exactly `size` bytes from `offset`, leaving the read position alone. A
// file that ends sooner (cut shorter meanwhile) ends the run with EIO.
void ReadAt(File& file, char* buffer, std::size_t size, std::int64_t offset);

}  // namespace common
