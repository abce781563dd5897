/*
 * String-keyed hashes of pointers. A hash is a collected block; its entries
 * keep insertion order, so walks and clones are stable. Keys are copied into
 * collected strings and values marked, unless the flags say they are static.
 */
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "memory.h"

struct MprHash {
    // A module keeps a table of a handful of keys for every configuration
    // state, and clones it for each state under it: those live in the block
    // itself, and are found by a walk, with no index and no other allocation.
    static constexpr size_t inlineEntries = 8;

    // What a hash that outgrew its block holds beside it.
    struct Overflow {
        // Entries past the inline ones, in segments of 8, 16, 32... entries that
        // never move, so an MprKey pointer stays valid while the hash grows.
        std::vector<std::unique_ptr<MprKey[]>> more;
        // Open addressing over the entries, kept at most half full. A slot holds
        // its entry's position + 1 (0 is empty) in its low half and the high half
        // of the key's hash above it, so that a probe reads a key's text only
        // where the hashes agree: a large table's keys are cold. A key's home
        // slot is taken from that high half too, so growing the index moves
        // every slot without reading a key again.
        std::vector<uint64_t> slots;
    };

    explicit MprHash(int hashFlags) : flags(hashFlags) {}

    void manage()
    {
        for (size_t i = 0; i < count; i++) {
            const MprKey &entry = at(i);
            if (!(flags & MPR_HASH_STATIC_KEYS)) {
                mprMarkBlock(entry.key);
            }
            if (!(flags & MPR_HASH_STATIC_VALUES)) {
                mprMarkBlock(entry.data);
            }
        }
    }

    static size_t segmentOf(size_t i) { return static_cast<size_t>(std::bit_width(i / inlineEntries)) - 1; }

    MprKey &at(size_t i)
    {
        if (i < inlineEntries) {
            return first[i];
        }
        size_t segment = segmentOf(i);
        return overflow->more[segment][i - (inlineEntries << segment)];
    }
    const MprKey &at(size_t i) const { return const_cast<MprHash *>(this)->at(i); }

    // The position of an entry of this hash, or count when entry is not one.
    size_t positionOf(const MprKey *entry) const
    {
        std::less<const MprKey *> before;
        if (!before(entry, first) && before(entry, first + inlineEntries)) {
            return static_cast<size_t>(entry - first);
        }
        for (size_t segment = 0; overflow && segment < overflow->more.size(); segment++) {
            const MprKey *start = overflow->more[segment].get();
            size_t size = inlineEntries << segment;
            if (!before(entry, start) && before(entry, start + size)) {
                return size + static_cast<size_t>(entry - start);
            }
        }
        return count;
    }

    // Room for entry count; false when out of memory.
    bool reserveNext()
    {
        if (count < inlineEntries) {
            return true;
        }
        try {
            if (!overflow) {
                overflow = std::make_unique<Overflow>();
            }
            size_t segment = segmentOf(count);
            if (segment < overflow->more.size()) {
                return true;
            }
            overflow->more.push_back(std::make_unique<MprKey[]>(inlineEntries << segment));
        } catch (...) {
            return false;
        }
        return true;
    }

    static uint64_t hashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }
    static uint64_t tagOf(uint64_t hash) { return hash & ~uint64_t{UINT32_MAX}; }
    static size_t homeOf(uint64_t hashOrSlot, size_t mask) { return static_cast<size_t>(hashOrSlot >> 32) & mask; }
    static uint64_t slotOf(uint64_t hash, size_t position) { return tagOf(hash) | static_cast<uint32_t>(position + 1); }
    static size_t positionIn(uint64_t slot) { return static_cast<uint32_t>(slot) - size_t{1}; }

    bool indexed() const { return overflow && !overflow->slots.empty(); }

    // The entry of key, or none; hash is hashOf(key), used once the index is made.
    MprKey *find(const char *key, uint64_t hash)
    {
        if (!indexed()) {
            for (size_t i = 0; i < count; i++) {
                if (std::strcmp(first[i].key, key) == 0) {
                    return &first[i];
                }
            }
            return nullptr;
        }
        const std::vector<uint64_t> &slots = overflow->slots;
        const size_t mask = slots.size() - 1;
        const uint64_t tag = tagOf(hash);
        for (size_t i = homeOf(hash, mask); slots[i] != 0; i = (i + 1) & mask) {
            if (tagOf(slots[i]) != tag) {
                continue;
            }
            MprKey &entry = at(positionIn(slots[i]));
            if (std::strcmp(entry.key, key) == 0) {
                return &entry;
            }
        }
        return nullptr;
    }
    MprKey *find(const char *key) { return find(key, indexed() ? hashOf(key) : 0); }

    // Makes the index hold every entry and one more once the inline room is
    // used up; false when out of memory, the index then unchanged.
    bool indexNext()
    {
        if (count < inlineEntries) {
            return true;
        }
        // reserveNext made the overflow.
        std::vector<uint64_t> &slots = overflow->slots;
        if ((count + 1) * 2 <= slots.size()) {
            return true;
        }
        std::vector<uint64_t> bigger;
        try {
            bigger.assign(std::max<size_t>(2 * inlineEntries * 2, slots.size() * 2), 0);
        } catch (...) {
            return false;
        }
        if (slots.empty()) {
            // The first index: each entry's key is hashed once.
            for (size_t e = 0; e < count; e++) {
                placeSlot(bigger, slotOf(hashOf(at(e).key), e));
            }
        } else {
            for (uint64_t slot : slots) {
                if (slot != 0) {
                    placeSlot(bigger, slot);
                }
            }
        }
        slots.swap(bigger);
        return true;
    }

    // Puts slot at the first free place from its home on.
    static void placeSlot(std::vector<uint64_t> &slots, uint64_t slot)
    {
        const size_t mask = slots.size() - 1;
        size_t i = homeOf(slot, mask);
        while (slots[i] != 0)
            i = (i + 1) & mask;
        slots[i] = slot;
    }

    // Enters the last entry, whose key has hash, in the index, which is made.
    void indexLast(uint64_t hash) { placeSlot(overflow->slots, slotOf(hash, count - 1)); }

    int flags;
    size_t count = 0;
    MprKey first[inlineEntries] = {};
    std::unique_ptr<Overflow> overflow;  // none while the entries fit inline
};

MprHash *mprCreateHash(int, int flags)
{
    return qx::allocObject<MprHash>(flags);
}

MprHash *mprCloneHash(MprHash *hash)
{
    if (!hash) {
        return nullptr;
    }
    MprHash *copy = qx::allocObject<MprHash>(hash->flags);
    if (!copy) {
        return nullptr;
    }
    // The keys are collected strings the copy marks too, so they can be shared.
    for (size_t i = 0; i < hash->count; i++) {
        if (!copy->reserveNext()) {
            copy->count = 0;
            return nullptr;
        }
        copy->at(i) = hash->at(i);
        copy->count = i + 1;
    }
    if (hash->indexed()) {
        try {
            copy->overflow->slots = hash->overflow->slots;
        } catch (...) {
            copy->count = 0;
            return nullptr;
        }
    }
    return copy;
}

MprKey *mprAddKey(MprHash *hash, const char *key, const void *data)
{
    if (!hash || !key) {
        return nullptr;
    }
    // A large table is probed and then entered by one hash; a small one needs none.
    const bool wasIndexed = hash->indexed();
    const uint64_t keyHash = wasIndexed ? MprHash::hashOf(key) : 0;
    if (MprKey *found = hash->find(key, keyHash)) {
        found->data = const_cast<void *>(data);
        return found;
    }
    if (hash->count >= UINT32_MAX - 1 || !hash->reserveNext() || !hash->indexNext()) {
        return nullptr;
    }
    const char *stored = key;
    if (!(hash->flags & MPR_HASH_STATIC_KEYS)) {
        stored = sclone(key);
        if (!stored) {
            return nullptr;
        }
    }
    MprKey &entry = hash->at(hash->count);
    entry = {stored, const_cast<void *>(data)};
    hash->count++;
    if (hash->indexed()) {
        hash->indexLast(wasIndexed ? keyHash : MprHash::hashOf(key));
    }
    return &entry;
}

void *mprLookupKey(MprHash *hash, const char *key)
{
    if (!hash || !key) {
        return nullptr;
    }
    MprKey *found = hash->find(key);
    return found ? found->data : nullptr;
}

int mprGetHashLength(MprHash *hash)
{
    return hash ? static_cast<int>(hash->count) : 0;
}

MprKey *mprGetNextKey(MprHash *hash, MprKey *last)
{
    if (!hash) {
        return nullptr;
    }
    size_t next = last ? hash->positionOf(last) + 1 : 0;
    return next < hash->count ? &hash->at(next) : nullptr;
}
