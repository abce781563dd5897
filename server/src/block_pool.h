/*
 * Slabs of small collected blocks: one size class and one kind (with a
 * manager or without) per slab, with the slab's used and mark bits in its
 * head. A block needs no header and no registry entry, marking sets a bit
 * found from the address alone, and a sweep works on whole words of bits,
 * never touching the dead blocks' memory. Under AddressSanitizer nothing is
 * pooled, so every block comes from the C allocator and overruns and uses
 * after a free are still caught block by block.
 */
#ifndef QXSERVER_BLOCK_POOL_H
#define QXSERVER_BLOCK_POOL_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "block_table.h"
#include "qxserver/runtime.h"

namespace qx {

class BlockPool {
public:
    static constexpr size_t largestPooled = 512;    // larger blocks are the collector's own
    static constexpr size_t slabBytes = 64 * 1024;  // a power of two: a slab is found by masking an address

    BlockPool() = default;
    BlockPool(const BlockPool &) = delete;
    BlockPool &operator=(const BlockPool &) = delete;
    ~BlockPool() { clear(); }

    // Whether a block of bytes comes from a slab.
    static constexpr bool pooled(size_t bytes) { return poolingEnabled && bytes <= largestPooled; }
    // The bytes a pooled block of bytes takes: its size class.
    static constexpr size_t classBytes(size_t bytes) { return roundUp(bytes == 0 ? 1 : bytes, granule); }
    // A pooled block of bytes, 16-byte aligned, its content left as it was, with
    // a manager slot (empty) when managed; none when out of memory. While
    // markNew is set a new block starts marked, so a sweep under way keeps it.
    void *allocate(size_t bytes, bool managed);
    void setMarkNew(bool on) { markNew_ = on; }

    // Whether block is a live block of a slab.
    bool contains(const void *block) const { return find(block).slab != nullptr; }
    // Marks a live block of a slab: 1 when it was not marked yet, 0 when it was,
    // -1 when block is not a live block of a slab. *manager gets its manager.
    int mark(const void *block, MprManager *manager);
    // The manager slot of a live block of a slab; none when it has no slot or
    // is not a live block of a slab. *live tells whether it is one.
    MprManager *managerSlot(const void *block, bool *live);
    // Calls visit(block, manager) for every unmarked block that has a manager.
    // With markVisited each word's blocks are marked before they are visited,
    // so a later walk passes them by. A visit may allocate; an unmarked block it
    // makes is visited by this walk only if it lies past the word under way.
    template <typename Visit>
    void forEachUnmarkedManaged(Visit visit, bool markVisited = false);
    // Frees every unmarked block and clears the marks of the others; the bytes freed.
    size_t sweep();
    void clearMarks();
    size_t size() const { return live_; }
    // Gives every slab back; every block of the pool must be dead by then.
    void clear();

private:
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool poolingEnabled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    static constexpr bool poolingEnabled = false;
#else
    static constexpr bool poolingEnabled = true;
#endif
#else
    static constexpr bool poolingEnabled = true;
#endif
    static constexpr size_t granule = 16;
    static constexpr size_t classCount = largestPooled / granule;
    static constexpr size_t slabsPerArena = 32;

    static constexpr size_t roundUp(size_t bytes, size_t to)
    {
        return (bytes + to - 1) / to * to;
    }

    struct Slab {
        uint32_t blockSize;
        uint32_t capacity;
        uint32_t live = 0;
        uint32_t words;   // of each bit map
        uint32_t cursor;  // the word where the search for a free block starts
        bool managed;
        uint64_t *used;
        uint64_t *marked;
        MprManager *managers;  // capacity of them when managed, else none
        char *blocks;
    };

    struct Found {
        Slab *slab = nullptr;
        uint32_t index = 0;
    };

    struct SizeClass {
        std::vector<Slab *> slabs;
        size_t searchFrom = 0;  // slabs before it are full
    };

    Found find(const void *block) const;
    Slab *newSlab(uint32_t blockSize, bool managed);
    // A free block of slab, marked when marked is set; none when it is full.
    static void *take(Slab *slab, bool marked);

    SizeClass classes_[2][classCount];  // [managed][size / granule - 1]
    BlockTable slabIndex_;              // the address of every slab
    std::vector<void *> arenas_;        // what the C allocator gave, slabsPerArena slabs each
    char *arenaNext_ = nullptr;         // the next unused slab of the newest arena
    char *arenaEnd_ = nullptr;
    size_t live_ = 0;
    bool markNew_ = false;
};

template <typename Visit>
void BlockPool::forEachUnmarkedManaged(Visit visit, bool markVisited)
{
    for (SizeClass &sizeClass : classes_[1]) {
        // By index, and the count read again at every step: a visit that
        // allocates may add a slab, which moves the list.
        for (size_t s = 0; s < sizeClass.slabs.size(); s++) {
            Slab *slab = sizeClass.slabs[s];
            for (uint32_t w = 0; w < slab->words; w++) {
                uint64_t unmarked = slab->used[w] & ~slab->marked[w];
                if (markVisited) {
                    slab->marked[w] |= unmarked;
                }
                for (; unmarked; unmarked &= unmarked - 1) {
                    uint32_t index = w * 64 + static_cast<uint32_t>(std::countr_zero(unmarked));
                    if (MprManager manager = slab->managers[index]) {
                        visit(slab->blocks + size_t{index} * slab->blockSize, manager);
                    }
                }
            }
        }
    }
}

}  // namespace qx

#endif
