// Hashing of names consistent with the document's comparators: without case
// sensitivity two names equal by iniCompareText have the same trimmed,
// upper-cased bytes, so that is what is hashed; the comparator decides.
#include "name_index.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "alloc.h"
#include "qxini/ini.h"
#include "text.h"

namespace qxini {

namespace {

constexpr std::size_t kFirstCapacity = 64;

}  // namespace

NameIndex::~NameIndex() { release(slots_); }

std::size_t NameIndex::hashOf(const void *owner, const char *name) const {
    std::string_view text = trim(name);
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (char c : text) {
        hash ^= static_cast<unsigned char>(caseSensitive_ ? c : static_cast<char>(upper(c)));
        hash *= 1099511628211ull;
    }
    hash ^= static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(owner)) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(hash ^ (hash >> 29));
}

bool NameIndex::matches(const Entry &entry, std::size_t hash, const void *owner,
                        const char *name) const {
    if (entry.hash != hash || entry.owner != owner) return false;
    return caseSensitive_ ? std::strcmp(entry.name, name) == 0
                          : iniCompareText(entry.name, name) == 0;
}

NameIndex::Entry *NameIndex::slotFor(std::size_t hash, const void *owner, const char *name) const {
    const std::size_t mask = capacity_ - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Entry &entry = slots_[i];
        if (entry.record == nullptr || matches(entry, hash, owner, name)) return &entry;
    }
}

void *NameIndex::find(const void *owner, const char *name) const {
    if (capacity_ == 0 || name == nullptr) return nullptr;
    return slotFor(hashOf(owner, name), owner, name)->record;
}

// Doubles the table (at most half full afterwards, so probes stay short and
// a free slot always exists); false, table unchanged, when memory runs out.
bool NameIndex::grow() {
    const std::size_t capacity = capacity_ == 0 ? kFirstCapacity : capacity_ * 2;
    if (capacity > SIZE_MAX / sizeof(Entry)) return false;
    auto *slots = static_cast<Entry *>(allocate(capacity * sizeof(Entry)));
    if (slots == nullptr) return false;
    std::memset(static_cast<void *>(slots), 0, capacity * sizeof(Entry));
    Entry *old = slots_;
    const std::size_t oldCapacity = capacity_;
    slots_ = slots;
    capacity_ = capacity;
    for (std::size_t i = 0; i < oldCapacity; ++i) {
        if (old[i].record != nullptr) *slotFor(old[i].hash, old[i].owner, old[i].name) = old[i];
    }
    release(old);
    return true;
}

bool NameIndex::add(const void *owner, const char *name, void *record) {
    if ((used_ + 1) * 2 > capacity_ && !grow()) return false;
    const std::size_t hash = hashOf(owner, name);
    Entry *slot = slotFor(hash, owner, name);
    if (slot->record != nullptr) return true;
    *slot = Entry{owner, name, record, hash};
    ++used_;
    return true;
}

}  // namespace qxini
