/*
 * Small-block memory for the collector. Under AddressSanitizer every block
 * comes from the C allocator instead, so overruns and uses after a free are
 * still caught block by block.
 */
#include "block_pool.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace qx {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool poolingEnabled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool poolingEnabled = false;
#else
constexpr bool poolingEnabled = true;
#endif
#else
constexpr bool poolingEnabled = true;
#endif

size_t roundUp(size_t bytes, size_t to)
{
    return (bytes + to - 1) / to * to;
}

}  // namespace

bool BlockPool::pooled(size_t bytes)
{
    return poolingEnabled && bytes <= largestPooled;
}

void *BlockPool::carve(size_t size)
{
    if (static_cast<size_t>(slabEnd_ - slabNext_) < size) {
        // The rest of the old slab is too small for this class and is left unused.
        void *slab = std::malloc(slabBytes + granule);
        if (!slab) {
            return nullptr;
        }
        try {
            slabs_.push_back(slab);
        } catch (...) {
            std::free(slab);
            return nullptr;
        }
        auto start = reinterpret_cast<uintptr_t>(slab);
        slabNext_ = static_cast<char *>(slab) + (roundUp(start, granule) - start);
        slabEnd_ = slabNext_ + slabBytes;
    }
    char *memory = slabNext_;
    slabNext_ += size;
    return memory;
}

void *BlockPool::allocate(size_t bytes)
{
    if (!pooled(bytes)) {
        return std::malloc(bytes == 0 ? 1 : bytes);
    }
    size_t size = roundUp(bytes == 0 ? 1 : bytes, granule);
    FreeBlock *&list = free_[size / granule - 1];
    void *memory;
    if (list) {
        memory = list;
        list = list->next;
    } else if (!(memory = carve(size))) {
        return nullptr;
    }
    return memory;
}

void BlockPool::release(void *memory, size_t bytes)
{
    if (!memory) {
        return;
    }
    if (!pooled(bytes)) {
        std::free(memory);
        return;
    }
    size_t size = roundUp(bytes == 0 ? 1 : bytes, granule);
    auto *block = static_cast<FreeBlock *>(memory);
    block->next = free_[size / granule - 1];
    free_[size / granule - 1] = block;
}

void BlockPool::clear()
{
    for (void *slab : slabs_) {
        std::free(slab);
    }
    std::vector<void *>().swap(slabs_);
    for (FreeBlock *&list : free_) {
        list = nullptr;
    }
    slabNext_ = slabEnd_ = nullptr;
}

}  // namespace qx
