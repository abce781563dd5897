// Blocks that the system may back with large pages (platform/memory.h): one
// of at least largeBlockBytes starts on a large-page boundary inside an
// allocation one large page longer, so that the whole block can be, where
// only the pages wholly inside an unaligned block could. The room before the
// block is never touched but for the allocation's address just before it,
// so it takes address space and almost no memory. Smaller blocks, and every
// block where the system gives no large pages, are plain allocations.
#ifndef QXINI_LARGE_BLOCKS_H
#define QXINI_LARGE_BLOCKS_H

#include <cstddef>

namespace qxini {

// A smaller block holds at most one whole large page, and a small load gains
// nothing from it.
constexpr std::size_t largeBlockBytes = 4u << 20;

// A block of bytes from the allocation hook, or none when memory runs out.
void *allocateLarge(std::size_t bytes);
// Releases a block of allocateLarge, given the bytes it was asked for; none is ignored.
void releaseLarge(void *block, std::size_t bytes) noexcept;

}  // namespace qxini

#endif
