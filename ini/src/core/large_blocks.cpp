/*
 * Allocation and release each run the same size test to tell a padded block from a plain one, so
 * no block carries a flag saying which it is.
 */
#include "core/large_blocks.h"

#include <cstdint>

#include "core/alloc.h"
#include "platform/memory.h"

namespace qxini {
namespace {

bool aligned(std::size_t bytes) { return bytes >= largeBlockBytes && platform::largePageBytes() != 0; }

}  // namespace

void *allocateLarge(std::size_t bytes) {
    if (!aligned(bytes)) return allocate(bytes);
    const std::size_t page = platform::largePageBytes();
    constexpr std::size_t addressBytes = sizeof(void *);
    // Without this test the sum below could wrap round to an allocation shorter than the block.
    if (bytes > SIZE_MAX - page - addressBytes) return nullptr;
    auto *allocation = static_cast<char *>(allocate(bytes + page + addressBytes));
    if (allocation == nullptr) return nullptr;
    // The first boundary that leaves room for the allocation's address before it.
    const auto after = reinterpret_cast<std::uintptr_t>(allocation) + addressBytes;
    // With a page of 4096 and after at 8200, the remainder is 8 and the block moves up 4088 bytes
    // to 12288; the outer remainder keeps an address already on a boundary from moving a whole
    // page.
    char *block = allocation + addressBytes + (page - after % page) % page;
    reinterpret_cast<void **>(block)[-1] = allocation;
    platform::adviseLargePages(block, bytes);
    return block;
}

void releaseLarge(void *block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    // A byte count on the other side of the threshold from the one allocated would free the wrong
    // address.
    release(aligned(bytes) ? static_cast<void **>(block)[-1] : block);
}

}  // namespace qxini
