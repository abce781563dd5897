// The reader's index of names already seen during one parse: sections by
// name, items by (section, key). With it a file of many repeated or unique
// names is read in time proportional to its size, while the record found is
// still the first one whose name compares equal by the document's comparator.
#ifndef QXINI_NAME_INDEX_H
#define QXINI_NAME_INDEX_H

#include <cstddef>

namespace qxini {

// An open-addressing hash table in memory from the library's allocator, so it
// needs neither exceptions nor the C++ runtime's containers.
class NameIndex {
public:
    explicit NameIndex(bool caseSensitive) : caseSensitive_(caseSensitive) {}
    ~NameIndex();
    NameIndex(const NameIndex &) = delete;
    NameIndex &operator=(const NameIndex &) = delete;

    // The record registered under owner and name, or none.
    void *find(const void *owner, const char *name) const;
    // Registers record (not none) under owner and name, keeping an earlier one
    // of an equal name. The name must stay alive and unchanged while the index
    // lives. False when memory ran out; the index is then unchanged.
    bool add(const void *owner, const char *name, void *record);

private:
    struct Entry {
        const void *owner;
        const char *name;
        void *record;  // none marks a free slot
        std::size_t hash;
    };
    std::size_t hashOf(const void *owner, const char *name) const;
    bool matches(const Entry &entry, std::size_t hash, const void *owner, const char *name) const;
    // The slot holding owner and name, or the free slot where they belong.
    Entry *slotFor(std::size_t hash, const void *owner, const char *name) const;
    bool grow();

    bool caseSensitive_;
    Entry *slots_ = nullptr;
    std::size_t capacity_ = 0;  // a power of two, or 0
    std::size_t used_ = 0;
};

}  // namespace qxini

#endif
