#pragma once

#include <cstdint>

#include "common/file.h"

// Where in a file the next read starts, for a reader that comes back to a
// place it has passed.
namespace common {

// The offset of the next read, or -1 when the file has none (a pipe).
std::int64_t ReadPosition(File& file);

// The next read starts at `offset`.
void SeekTo(File& file, std::int64_t offset);

}  // namespace common
