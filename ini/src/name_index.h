// The reader's index of names already seen during one parse: sections by
// name, items by (section, key). With it a file of many repeated or unique
// names is read in time proportional to its size, while the record found is
// still the first one whose name compares equal by the document's comparator.
#ifndef QXINI_NAME_INDEX_H
#define QXINI_NAME_INDEX_H

#include <cstddef>
#include <unordered_map>

#include "lib_allocator.h"

namespace qxini {

class NameIndex {
public:
    explicit NameIndex(bool caseSensitive);

    // The record registered under owner and name, or none.
    void *find(const void *owner, const char *name) const;
    // Registers record under owner and name, keeping an earlier one of an
    // equal name. The name must stay alive and unchanged while the index
    // lives. Throws std::bad_alloc (the index is then unchanged).
    void add(const void *owner, const char *name, void *record);

private:
    struct Key {
        const void *owner;
        const char *name;
    };
    struct Hash {
        bool caseSensitive;
        std::size_t operator()(const Key &key) const;
    };
    struct Equal {
        bool caseSensitive;
        bool operator()(const Key &a, const Key &b) const;
    };
    using Map = std::unordered_map<Key, void *, Hash, Equal,
                                   LibAllocator<std::pair<const Key, void *>>>;
    Map map_;
};

}  // namespace qxini

#endif
