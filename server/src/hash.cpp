/*
 * String-keyed hashes of pointers. A hash is a collected block; its entries
 * keep insertion order, so walks and clones are stable. Keys are copied into
 * collected strings and values marked, unless the flags say they are static.
 */
#include <deque>
#include <string_view>
#include <unordered_map>

#include "memory.h"

struct MprHash {
    struct Entry {
        MprKey key;  // first, so an MprKey pointer is its entry
        size_t index;
    };

    explicit MprHash(int hashFlags) : flags(hashFlags) {}

    void manage()
    {
        for (const Entry &entry : entries) {
            if (!(flags & MPR_HASH_STATIC_KEYS)) {
                mprMarkBlock(entry.key.key);
            }
            if (!(flags & MPR_HASH_STATIC_VALUES)) {
                mprMarkBlock(entry.key.data);
            }
        }
    }

    int flags;
    std::deque<Entry> entries;
    // Views into the entries' key texts, which live as long as the hash marks them.
    std::unordered_map<std::string_view, size_t> index;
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
    try {
        // The keys are collected strings the copy marks too, so they can be shared.
        copy->entries = hash->entries;
        copy->index = hash->index;
    } catch (...) {
        copy->entries.clear();
        copy->index.clear();
        return nullptr;
    }
    return copy;
}

MprKey *mprAddKey(MprHash *hash, const char *key, const void *data)
{
    if (!hash || !key) {
        return nullptr;
    }
    auto found = hash->index.find(key);
    if (found != hash->index.end()) {
        MprKey &entry = hash->entries[found->second].key;
        entry.data = const_cast<void *>(data);
        return &entry;
    }
    const char *stored = key;
    if (!(hash->flags & MPR_HASH_STATIC_KEYS)) {
        stored = sclone(key);
        if (!stored) {
            return nullptr;
        }
    }
    try {
        size_t at = hash->entries.size();
        hash->entries.push_back({{stored, const_cast<void *>(data)}, at});
        try {
            hash->index.emplace(std::string_view(stored), at);
        } catch (...) {
            hash->entries.pop_back();
            return nullptr;
        }
        return &hash->entries.back().key;
    } catch (...) {
        return nullptr;
    }
}

void *mprLookupKey(MprHash *hash, const char *key)
{
    if (!hash || !key) {
        return nullptr;
    }
    auto found = hash->index.find(key);
    return found == hash->index.end() ? nullptr : hash->entries[found->second].key.data;
}

int mprGetHashLength(MprHash *hash)
{
    return hash ? static_cast<int>(hash->entries.size()) : 0;
}

MprKey *mprGetNextKey(MprHash *hash, MprKey *last)
{
    if (!hash) {
        return nullptr;
    }
    size_t next = last ? reinterpret_cast<MprHash::Entry *>(last)->index + 1 : 0;
    return next < hash->entries.size() ? &hash->entries[next].key : nullptr;
}
