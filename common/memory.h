#pragma once

#include <cstddef>

// Memory for the charts' big tables. Performance-critical: run
// `bench/run.sh netchart` and `bench/run.sh tempchart` before changing it.
namespace common {

// The size of the kernel's transparent huge pages on x86-64 and arm64.
inline constexpr std::size_t kHugePage = std::size_t{1} << 21;

// Asks the kernel to back the whole huge pages inside [start, start + length)
// with huge pages when they are first touched: one fault and one clearing
// instead of 512. A hint only: where the kernel offers none, or on a system
// without the call, nothing changes but the speed.
void PreferHugePages(void* start, std::size_t length);

// A zeroed table of `bytes` for the rest of the run, never freed; a run
// without memory for it ends by the failure convention (NoMemory). It starts on a huge page and asks for huge
// pages (PreferHugePages); without the calls it is plain calloc memory.
void* RunLongTable(std::size_t bytes);

}  // namespace common
