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
    struct Entry {
        MprKey key;  // first, so an MprKey pointer is its entry
        size_t index;
    };

    // A module keeps a table of a handful of keys for every configuration
    // state, and clones it for each state under it: those live in the block
    // itself, and are found by a walk, with no index and no other allocation.
    static constexpr size_t inlineEntries = 8;

    explicit MprHash(int hashFlags) : flags(hashFlags) {}

    void manage()
    {
        for (size_t i = 0; i < count; i++) {
            const Entry &entry = at(i);
            if (!(flags & MPR_HASH_STATIC_KEYS)) {
                mprMarkBlock(entry.key.key);
            }
            if (!(flags & MPR_HASH_STATIC_VALUES)) {
                mprMarkBlock(entry.key.data);
            }
        }
    }

    // Entries past the inline ones live in segments of 8, 16, 32... entries that
    // never move, so an MprKey pointer stays valid while the hash grows.
    Entry &at(size_t i)
    {
        if (i < inlineEntries) {
            return first[i];
        }
        size_t segment = static_cast<size_t>(std::bit_width(i / inlineEntries)) - 1;
        return more[segment][i - (inlineEntries << segment)];
    }
    const Entry &at(size_t i) const { return const_cast<MprHash *>(this)->at(i); }

    // Room for entry count; false when out of memory.
    bool reserveNext()
    {
        if (count < inlineEntries) {
            return true;
        }
        size_t segment = static_cast<size_t>(std::bit_width(count / inlineEntries)) - 1;
        if (segment < more.size()) {
            return true;
        }
        try {
            more.push_back(std::make_unique<Entry[]>(inlineEntries << segment));
        } catch (...) {
            return false;
        }
        return true;
    }

    static size_t hashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }

    // The entry of key, or none.
    Entry *find(const char *key)
    {
        if (slots.empty()) {
            for (size_t i = 0; i < count; i++) {
                if (std::strcmp(first[i].key.key, key) == 0) {
                    return &first[i];
                }
            }
            return nullptr;
        }
        size_t mask = slots.size() - 1;
        for (size_t i = hashOf(key) & mask; slots[i] != 0; i = (i + 1) & mask) {
            Entry &entry = at(slots[i] - 1);
            if (std::strcmp(entry.key.key, key) == 0) {
                return &entry;
            }
        }
        return nullptr;
    }

    // Makes the index hold every entry and one more once the inline room is
    // used up; false when out of memory, the index then unchanged.
    bool indexNext()
    {
        if (count < inlineEntries) {
            return true;
        }
        if ((count + 1) * 2 <= slots.size()) {
            return true;
        }
        std::vector<uint32_t> bigger;
        try {
            bigger.assign(std::max<size_t>(2 * inlineEntries * 2, slots.size() * 2), 0);
        } catch (...) {
            return false;
        }
        size_t mask = bigger.size() - 1;
        for (size_t e = 0; e < count; e++) {
            size_t i = hashOf(at(e).key.key) & mask;
            while (bigger[i] != 0)
                i = (i + 1) & mask;
            bigger[i] = static_cast<uint32_t>(e + 1);
        }
        slots.swap(bigger);
        return true;
    }

    void indexLast()
    {
        if (slots.empty()) {
            return;
        }
        size_t mask = slots.size() - 1;
        size_t i = hashOf(at(count - 1).key.key) & mask;
        while (slots[i] != 0)
            i = (i + 1) & mask;
        slots[i] = static_cast<uint32_t>(count);
    }

    int flags;
    size_t count = 0;
    Entry first[inlineEntries] = {};
    std::vector<std::unique_ptr<Entry[]>> more;
    // Open addressing over the entries (their position + 1; 0 is empty), kept
    // at most half full; empty while the entries fit inline.
    std::vector<uint32_t> slots;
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
    try {
        copy->slots = hash->slots;
    } catch (...) {
        copy->count = 0;
        return nullptr;
    }
    return copy;
}

MprKey *mprAddKey(MprHash *hash, const char *key, const void *data)
{
    if (!hash || !key) {
        return nullptr;
    }
    if (MprHash::Entry *found = hash->find(key)) {
        found->key.data = const_cast<void *>(data);
        return &found->key;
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
    MprHash::Entry &entry = hash->at(hash->count);
    entry = {{stored, const_cast<void *>(data)}, hash->count};
    hash->count++;
    hash->indexLast();
    return &entry.key;
}

void *mprLookupKey(MprHash *hash, const char *key)
{
    if (!hash || !key) {
        return nullptr;
    }
    MprHash::Entry *found = hash->find(key);
    return found ? found->key.data : nullptr;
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
    size_t next = last ? reinterpret_cast<MprHash::Entry *>(last)->index + 1 : 0;
    return next < hash->count ? &hash->at(next).key : nullptr;
}
