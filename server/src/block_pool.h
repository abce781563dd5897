/*
 * Memory for small collected blocks: free lists by size class, carved from
 * large slabs. Sweeps free many small blocks at once; keeping them on our own
 * lists makes that a pointer write instead of allocator bookkeeping, and the
 * next lines reuse the memory while it is still in the cache: without it the
 * parses of server/bench take about 1.2 to 1.9 times as long.
 */
#ifndef QXSERVER_BLOCK_POOL_H
#define QXSERVER_BLOCK_POOL_H

#include <cstddef>
#include <vector>

namespace qx {

class BlockPool {
public:
    BlockPool() = default;
    BlockPool(const BlockPool &) = delete;
    BlockPool &operator=(const BlockPool &) = delete;
    ~BlockPool() { clear(); }

    // bytes of 16-byte aligned memory, its content left as it was; none when out of
    // memory.
    // The caller gives the same bytes back to release.
    void *allocate(size_t bytes);
    void release(void *memory, size_t bytes);
    // Gives every slab back; every block of the pool must be dead by then.
    void clear();

private:
    static constexpr size_t granule = 16;
    static constexpr size_t largestPooled = 512;  // larger blocks go straight to the C allocator
    static constexpr size_t classCount = largestPooled / granule;
    static constexpr size_t slabBytes = 64 * 1024;

    struct FreeBlock {
        FreeBlock *next;
    };

    static bool pooled(size_t bytes);
    void *carve(size_t size);

    FreeBlock *free_[classCount] = {};
    std::vector<void *> slabs_;
    char *slabNext_ = nullptr;  // the unused end of the newest slab
    char *slabEnd_ = nullptr;
};

}  // namespace qx

#endif
