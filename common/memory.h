#pragma once

#include <cstddef>

namespace common {

// A zeroed table of `bytes` for the rest of the run, never freed, or null when
// there is no memory for it. Where the system offers huge pages the table
// asks for them: a big table written from end to end then costs a handful of
// page faults instead of one every 4 KiB.
void* RunLongTable(std::size_t bytes);

}  // namespace common
