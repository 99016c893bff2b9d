#include "common/memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace common {

void* RunLongTable(std::size_t bytes) {
#if defined(MADV_HUGEPAGE) && defined(MAP_ANONYMOUS)
    // Mapped with room to start on a 2 MiB boundary, as a huge page must.
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    std::size_t whole = (bytes + kHuge - 1) / kHuge * kHuge;
    void* map =
        ::mmap(nullptr, whole + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map != MAP_FAILED) {
        auto at = (reinterpret_cast<std::uintptr_t>(map) + kHuge - 1) & ~std::uintptr_t{kHuge - 1};
        void* table = reinterpret_cast<void*>(at);
        ::madvise(table, whole, MADV_HUGEPAGE);  // only a hint: refused, pages stay small
        return table;
    }
#endif
    return std::calloc(bytes, 1);
}

}  // namespace common
