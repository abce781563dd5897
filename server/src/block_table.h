/*
 * A registry of block addresses: an open-addressing table with each block's
 * mark bit in its slot. The collector keeps one of its blocks too large for a
 * slab (or of every block, when nothing is pooled) and one of the slabs
 * themselves; a lookup is one probe run, and a sweep walks the slots without
 * touching the blocks' memory.
 */
#ifndef QXSERVER_BLOCK_TABLE_H
#define QXSERVER_BLOCK_TABLE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qx {

class BlockTable {
public:
    // Adds block (16-byte aligned, not yet present), unmarked; false when out of memory.
    bool insert(const void *block);
    // Removes block if present.
    void erase(const void *block);
    bool contains(const void *block) const { return find(block) != npos; }
    // Marks block; true only when it is present and was not marked yet.
    bool mark(const void *block);
    // Appends every unmarked block to dead, in slot order, and clears the marks
    // of the others so the table is ready for the next collection. dead must
    // have room reserved for size() more.
    void takeUnmarked(std::vector<const void *> &dead);
    // Clears every mark without freeing anything.
    void clearMarks();
    // Appends every block to all, which must have room reserved for size() more.
    void takeAll(std::vector<const void *> &all) const;
    size_t size() const { return count_; }
    // Forgets every block and gives the slots' memory back.
    void clear();

private:
    static constexpr uintptr_t markBit = 1;  // blocks are 16-byte aligned, so the low bits are free
    static constexpr size_t npos = static_cast<size_t>(-1);

    size_t home(uintptr_t address) const;
    size_t find(const void *block) const;
    bool grow();

    std::vector<uintptr_t> slots_;  // 0 is empty; else the address, with markBit when marked
    size_t count_ = 0;
};

}  // namespace qx

#endif
