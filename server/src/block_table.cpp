/*
 * The registry of live blocks: linear probing over a power-of-two array kept
 * at most half full, with backward-shift removal so no tombstones build up
 * across collections.
 */
#include "block_table.h"

#include <new>

namespace qx {
namespace {

// Keeps a set of addresses in one flat array, where an address is hashed to a home slot and moves
// on to the next free one when that is taken. Lookups, marks and removals share the same probe,
// which ends at an empty slot, so the array must never fill up and no gap may open between an
// entry and its home. Insertion keeps the first rule by doubling the array in time, and removal
// keeps the second by shifting entries back. The size starts at 1024 slots and must stay a power
// of two, because positions wrap with a bit mask.
constexpr size_t minimumSlots = 1024;

}  // namespace

size_t BlockTable::home(uintptr_t address) const
{
    // Fibonacci hashing of the address without its always-zero alignment bits.
    uint64_t mixed = static_cast<uint64_t>(address >> 4) * 0x9E3779B97F4A7C15ull;
    // Needs a table that has slots: with size 0 the mask would be all ones. find() tests for that
    // and insert() grows first.
    return static_cast<size_t>(mixed >> 32) & (slots_.size() - 1);
}

size_t BlockTable::find(const void *block) const
{
    auto address = reinterpret_cast<uintptr_t>(block);
    // Null has to be refused, since 0 would match an empty slot and count as found.
    if (slots_.empty() || address == 0 || (address & markBit)) {
        return npos;
    }
    size_t mask = slots_.size() - 1;
    for (size_t i = home(address);; i = (i + 1) & mask) {
        uintptr_t slot = slots_[i] & ~markBit;
        if (slot == address) {
            return i;
        }
        if (slot == 0) {
            return npos;
        }
    }
}

bool BlockTable::grow()
{
    std::vector<uintptr_t> old;
    try {
        // The new array is allocated before slots_ is touched, so running out of memory leaves the
        // table as it was.
        std::vector<uintptr_t> bigger(slots_.empty() ? minimumSlots : slots_.size() * 2, 0);
        old.swap(slots_);
        slots_.swap(bigger);
    } catch (const std::bad_alloc &) {
        return false;
    }
    size_t mask = slots_.size() - 1;
    for (uintptr_t slot : old) {
        if (slot != 0) {
            // The home depends on the array's size, so entries are placed afresh instead of being
            // copied across.
            size_t i = home(slot & ~markBit);
            while (slots_[i] != 0)
                i = (i + 1) & mask;
            // Stored with its mark bit, so growing in the middle of a collection loses no marks.
            slots_[i] = slot;
        }
    }
    return true;
}

bool BlockTable::insert(const void *block)
{
    // With 1024 slots, the 513th block makes 1026 > 1024 and doubles the array. An empty table has
    // 0 slots and grows on its first insert.
    if ((count_ + 1) * 2 > slots_.size() && !grow()) {
        return false;
    }
    auto address = reinterpret_cast<uintptr_t>(block);
    size_t mask = slots_.size() - 1;
    size_t i = home(address);
    // Does not look for the same address: a block inserted twice would take two slots, and erase()
    // would remove one.
    while (slots_[i] != 0)
        i = (i + 1) & mask;
    slots_[i] = address;
    count_++;
    return true;
}

void BlockTable::erase(const void *block)
{
    size_t hole = find(block);
    if (hole == npos) {
        return;
    }
    // Pull back every later entry of the run that may live in the hole, so
    // lookups never meet a gap before their entry.
    size_t mask = slots_.size() - 1;
    for (size_t j = (hole + 1) & mask; slots_[j] != 0; j = (j + 1) & mask) {
        size_t want = home(slots_[j] & ~markBit);
        // An entry stays when its home lies after the hole and up to j, counted around the end of
        // the array. With the hole at 1022 and j at 1, a home of 1023 stays, while a home of 1020
        // moves into the hole.
        bool staysPut = hole <= j ? (hole < want && want <= j) : (hole < want || want <= j);
        if (!staysPut) {
            slots_[hole] = slots_[j];
            hole = j;
        }
    }
    slots_[hole] = 0;
    count_--;
}

bool BlockTable::mark(const void *block)
{
    size_t i = find(block);
    if (i == npos || (slots_[i] & markBit)) {
        return false;
    }
    slots_[i] |= markBit;
    return true;
}

// Dead blocks stay in the table and must be erased by the caller. Erasing them here would shift
// entries beneath the walk.
void BlockTable::takeUnmarked(std::vector<const void *> &dead)
{
    for (uintptr_t &slot : slots_) {
        if (slot & markBit) {
            slot &= ~markBit;
        } else if (slot != 0) {
            dead.push_back(reinterpret_cast<const void *>(slot));
        }
    }
}

void BlockTable::clearMarks()
{
    for (uintptr_t &slot : slots_) {
        slot &= ~markBit;
    }
}

void BlockTable::takeAll(std::vector<const void *> &all) const
{
    for (uintptr_t slot : slots_) {
        if (slot != 0) {
            all.push_back(reinterpret_cast<const void *>(slot & ~markBit));
        }
    }
}

void BlockTable::clear()
{
    // Leaves no slots at all, so the next insert starts again from the minimum size.
    std::vector<uintptr_t>().swap(slots_);
    count_ = 0;
}

}  // namespace qx
