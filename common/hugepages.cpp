#include "common/hugepages.h"

#include <sys/mman.h>

#include <cstdint>

namespace common {

void PreferHugePages(void* start, std::size_t length) {
#ifdef MADV_HUGEPAGE
    const auto from = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t first = (from + kHugePage - 1) / kHugePage * kHugePage;
    const std::uintptr_t last = (from + length) / kHugePage * kHugePage;
    // Refused advice leaves ordinary pages, which serve as well.
    if (first < last) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)start;
    (void)length;
#endif
}

}  // namespace common
