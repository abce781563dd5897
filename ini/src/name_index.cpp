// Hashing of names consistent with the document's comparators: without case
// sensitivity two names equal by iniCompareText have the same trimmed,
// upper-cased bytes, so that is what is hashed; the comparator decides.
#include "name_index.h"

#include <cstdint>
#include <cstring>
#include <functional>

#include "qxini/ini.h"
#include "text.h"

namespace qxini {


NameIndex::NameIndex(bool caseSensitive)
    : map_(0, Hash{caseSensitive}, Equal{caseSensitive}) {}

std::size_t NameIndex::Hash::operator()(const Key &key) const {
    std::string_view name = trim(key.name);
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (char c : name) {
        hash ^= static_cast<unsigned char>(caseSensitive ? c : static_cast<char>(upper(c)));
        hash *= 1099511628211ull;
    }
    return static_cast<std::size_t>(hash) ^ std::hash<const void *>{}(key.owner);
}

bool NameIndex::Equal::operator()(const Key &a, const Key &b) const {
    if (a.owner != b.owner) return false;
    return caseSensitive ? std::strcmp(a.name, b.name) == 0 : iniCompareText(a.name, b.name) == 0;
}

void *NameIndex::find(const void *owner, const char *name) const {
    auto found = map_.find(Key{owner, name});
    return found == map_.end() ? nullptr : found->second;
}

void NameIndex::add(const void *owner, const char *name, void *record) {
    map_.emplace(Key{owner, name}, record);
}

}  // namespace qxini
