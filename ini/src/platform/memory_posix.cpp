// Large pages for large blocks through madvise where the system has
// transparent huge pages (Linux); elsewhere nothing.
#include "platform/memory.h"

#include <cstdint>

#include <sys/mman.h>

namespace qxini::platform {
namespace {

constexpr std::uintptr_t largePage = 2u << 20;

}  // namespace

void adviseLargePages(void *block, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    if (block == nullptr) return;
    // Only the large pages that lie wholly inside the block are asked for, so
    // memory around it (another owner's) is never touched by the advice.
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + largePage - 1) & ~(largePage - 1);
    const std::uintptr_t end = (start + bytes) & ~(largePage - 1);
    if (end > first) (void)::madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

std::size_t largePageBytes() {
#ifdef MADV_HUGEPAGE
    return largePage;
#else
    return 0;
#endif
}

}  // namespace qxini::platform
