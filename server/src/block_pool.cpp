/*
 * Slabs of small collected blocks with their used and mark bits: carving
 * slabs from arenas, finding a free block, finding a block's slab from its
 * address, and sweeping by words of bits.
 */
#include "block_pool.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <new>

namespace qx {

// Serves small blocks from 64 KB slabs, so that most bookkeeping is arithmetic on an address. An
// allocation rounds its bytes up to a size class, claims the first clear used bit in a slab of
// that class and makes a new slab when none has room. In the other direction, a block's address is
// masked down to its slab and divided into a bit index, which is how marking and manager lookups
// reach their bits. A sweep then replaces the used bits with the mark bits, so marking has to be
// finished before it runs: whatever is unmarked by then becomes free.
BlockPool::Slab *BlockPool::newSlab(uint32_t blockSize, bool managed)
{
    // Both pointers are null at first and after clear(), so the first slab also takes this path.
    if (arenaNext_ == arenaEnd_) {
        // One slab more than is carved, so that the slabs can start at a multiple
        // of their size; the memory before the first and after the last is never
        // touched, so it takes no room in the process either.
        void *arena = std::malloc((slabsPerArena + 1) * slabBytes);
        if (!arena) {
            return nullptr;
        }
        try {
            // Listed before any slab is carved, because clear() frees arenas through this list
            // alone.
            arenas_.push_back(arena);
        } catch (...) {
            std::free(arena);
            return nullptr;
        }
        auto start = reinterpret_cast<uintptr_t>(arena);
        arenaNext_ = static_cast<char *>(arena) + (roundUp(start, slabBytes) - start);
        arenaEnd_ = arenaNext_ + slabsPerArena * slabBytes;
    }
    // Registered before arenaNext_ moves on, so a failure here leaves the slab's memory in place
    // for the next call to try again.
    if (!slabIndex_.insert(arenaNext_)) {
        return nullptr;
    }
    char *memory = arenaNext_;
    arenaNext_ += slabBytes;

    const size_t head = roundUp(sizeof(Slab), granule);
    const size_t perBlock = blockSize + (managed ? sizeof(MprManager) : 0);
    // A first guess that leaves out the bit maps and so can be too high. With 64-bit pointers and
    // unmanaged blocks of 16 bytes, the head takes 64 bytes and the guess is 4092; the loop below
    // lowers it to 4029, where 63 words per map and the blocks fill the 65536 bytes exactly.
    size_t capacity = (slabBytes - head) / perBlock;
    auto layoutBytes = [&](size_t blocks) {
        size_t words = (blocks + 63) / 64;
        size_t maps = 2 * words * sizeof(uint64_t) + (managed ? blocks * sizeof(MprManager) : 0);
        return roundUp(head + maps, granule) + blocks * blockSize;
    };
    while (layoutBytes(capacity) > slabBytes)
        capacity--;

    auto *slab = new (memory) Slab;
    slab->blockSize = blockSize;
    slab->capacity = static_cast<uint32_t>(capacity);
    slab->words = static_cast<uint32_t>((capacity + 63) / 64);
    slab->cursor = 0;
    slab->managed = managed;
    slab->used = reinterpret_cast<uint64_t *>(memory + head);
    slab->marked = slab->used + slab->words;
    slab->managers = managed ? reinterpret_cast<MprManager *>(slab->marked + slab->words) : nullptr;
    char *mapsEnd =
        reinterpret_cast<char *>(slab->marked + slab->words) + (managed ? capacity * sizeof(MprManager) : 0);
    slab->blocks = memory + roundUp(static_cast<size_t>(mapsEnd - memory), granule);
    // The C allocator's memory holds arbitrary bits, so both maps must be zeroed before use. The
    // manager slots can stay as they are, since take() empties a slot when it hands out the block.
    for (uint32_t w = 0; w < slab->words; w++) {
        slab->used[w] = 0;
        slab->marked[w] = 0;
    }
    return slab;
}

void *BlockPool::take(Slab *slab, bool marked)
{
    // Words before the cursor are full and stay so until a sweep, as blocks are not freed one by
    // one.
    for (uint32_t w = slab->cursor; w < slab->words; w++) {
        uint64_t open = ~slab->used[w];
        if (w + 1 == slab->words && slab->capacity % 64 != 0) {
            // Hides the bits past the last block. A capacity of 4029 leaves 61 valid bits in the
            // last word. A multiple of 64 must skip this step, because its mask would come out as
            // 0 and hide the whole word.
            open &= (uint64_t{1} << (slab->capacity % 64)) - 1;
        }
        if (open) {
            uint32_t bit = static_cast<uint32_t>(std::countr_zero(open));
            slab->used[w] |= uint64_t{1} << bit;
            if (marked) {
                slab->marked[w] |= uint64_t{1} << bit;
            }
            slab->cursor = w;
            slab->live++;
            uint32_t index = w * 64 + bit;
            if (slab->managed) {
                slab->managers[index] = nullptr;
            }
            return slab->blocks + size_t{index} * slab->blockSize;
        }
    }
    slab->cursor = slab->words;
    return nullptr;
}

void *BlockPool::allocate(size_t bytes, bool managed)
{
    size_t size = classBytes(bytes);
    // 20 bytes become 32 and use index 1; 0 bytes become 16 and use index 0. The caller must have
    // checked pooled(), since more than 512 bytes would index past the 32 classes.
    SizeClass &sizeClass = classes_[managed ? 1 : 0][size / granule - 1];
    void *block = nullptr;
    while (!block && sizeClass.searchFrom < sizeClass.slabs.size()) {
        Slab *slab = sizeClass.slabs[sizeClass.searchFrom];
        if (slab->live < slab->capacity) {
            block = take(slab, markNew_);
        }
        if (!block) {
            sizeClass.searchFrom++;
        }
    }
    if (!block) {
        // Room for the slab first, so that a slab once made is always listed;
        // the list grows by halves and more, not by one.
        if (sizeClass.slabs.size() == sizeClass.slabs.capacity()) {
            try {
                sizeClass.slabs.reserve(std::max<size_t>(4, 2 * sizeClass.slabs.size()));
            } catch (...) {
                return nullptr;
            }
        }
        Slab *slab = newSlab(static_cast<uint32_t>(size), managed);
        if (!slab) {
            return nullptr;
        }
        sizeClass.slabs.push_back(slab);
        // searchFrom already equals the new slab's index here, so the next allocation of this
        // class starts with it.
        block = take(slab, markNew_);
    }
    live_++;
    return block;
}

BlockPool::Found BlockPool::find(const void *block) const
{
    auto address = reinterpret_cast<uintptr_t>(block);
    if (address == 0 || address % granule != 0) {
        return {};
    }
    uintptr_t base = address & ~uintptr_t{slabBytes - 1};
    // This test must come before any read through base: for an address from elsewhere, base may
    // not point to readable memory.
    if (!slabIndex_.contains(reinterpret_cast<const void *>(base))) {
        return {};
    }
    auto *slab = reinterpret_cast<Slab *>(base);
    auto first = reinterpret_cast<uintptr_t>(slab->blocks);
    // Turns away addresses in the slab's head and inside a block. With 48-byte blocks, first + 96
    // is block 2, while first + 64 is no block.
    if (address < first || (address - first) % slab->blockSize != 0) {
        return {};
    }
    size_t index = (address - first) / slab->blockSize;
    // The unused tail of a slab can yield an index past the last block, and a clear used bit means
    // the block is free.
    if (index >= slab->capacity || !((slab->used[index / 64] >> (index % 64)) & 1)) {
        return {};
    }
    return {slab, static_cast<uint32_t>(index)};
}

// *manager is written only when the result is 1, so a caller must not read it after 0 or -1.
int BlockPool::mark(const void *block, MprManager *manager)
{
    Found found = find(block);
    if (!found.slab) {
        return -1;
    }
    uint64_t &word = found.slab->marked[found.index / 64];
    uint64_t bit = uint64_t{1} << (found.index % 64);
    if (word & bit) {
        return 0;
    }
    word |= bit;
    *manager = found.slab->managed ? found.slab->managers[found.index] : nullptr;
    return 1;
}

// The slot lies in the slab itself, so what a caller writes through the pointer is what mark()
// hands out later.
MprManager *BlockPool::managerSlot(const void *block, bool *live)
{
    Found found = find(block);
    *live = found.slab != nullptr;
    return found.slab && found.slab->managed ? &found.slab->managers[found.index] : nullptr;
}

// Runs no managers. Blocks that need theirs called must be visited with forEachUnmarkedManaged
// first, because the used bits that lead to them are cleared here. Slabs left empty are kept for
// reuse.
size_t BlockPool::sweep()
{
    size_t freedBytes = 0;
    for (auto &kind : classes_) {
        for (SizeClass &sizeClass : kind) {
            for (Slab *slab : sizeClass.slabs) {
                uint32_t freed = 0;
                for (uint32_t w = 0; w < slab->words; w++) {
                    // Counted before the used bits change. With used 1011 and marked 0010, two
                    // blocks are freed and used becomes 0010.
                    freed += static_cast<uint32_t>(std::popcount(slab->used[w] & ~slab->marked[w]));
                    slab->used[w] &= slab->marked[w];
                    slab->marked[w] = 0;
                }
                slab->live -= freed;
                slab->cursor = 0;
                live_ -= freed;
                freedBytes += size_t{freed} * slab->blockSize;
            }
            sizeClass.searchFrom = 0;
        }
    }
    return freedBytes;
}

// Used bits stay as they are, so a sweep straight after this would free every block in the pool.
void BlockPool::clearMarks()
{
    for (auto &kind : classes_) {
        for (SizeClass &sizeClass : kind) {
            for (Slab *slab : sizeClass.slabs) {
                for (uint32_t w = 0; w < slab->words; w++) {
                    slab->marked[w] = 0;
                }
            }
        }
    }
}

void BlockPool::clear()
{
    for (void *arena : arenas_) {
        std::free(arena);
    }
    // Swapping with an empty vector gives its memory back, which a plain clear() need not do.
    std::vector<void *>().swap(arenas_);
    for (auto &kind : classes_) {
        for (SizeClass &sizeClass : kind) {
            std::vector<Slab *>().swap(sizeClass.slabs);
            sizeClass.searchFrom = 0;
        }
    }
    slabIndex_.clear();
    arenaNext_ = arenaEnd_ = nullptr;
    live_ = 0;
}

}  // namespace qx
