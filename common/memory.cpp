#include "common/memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "common/fail.h"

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

void* RunLongTable(std::size_t bytes) {
#if defined(MADV_HUGEPAGE) && defined(MAP_ANONYMOUS)
    // Mapped with room to start on a huge page boundary, as a huge page must.
    const std::size_t whole = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* map = ::mmap(nullptr, whole + kHugePage, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map != MAP_FAILED) {
        auto at = (reinterpret_cast<std::uintptr_t>(map) + kHugePage - 1) &
                  ~std::uintptr_t{kHugePage - 1};
        void* table = reinterpret_cast<void*>(at);
        PreferHugePages(table, whole);
        return table;
    }
#endif
    void* table = std::calloc(bytes, 1);
    if (table == nullptr) NoMemory();
    return table;
}

}  // namespace common
