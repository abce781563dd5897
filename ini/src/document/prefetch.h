// Walking a large document in list order: sorting leaves sections and items
// in an order that is not the order in which their records lie in memory, so
// each record read would be a cache miss of its own. A walk asks for the
// records a few steps ahead, so that their fetches overlap: a section's
// record first, its item list once the record is in, its first items once
// the list is in. Only hints: nothing here changes what a walk reads.
#ifndef QXINI_PREFETCH_H
#define QXINI_PREFETCH_H

#include "document/list_internal.h"
#include "qxini/ini.h"

namespace qxini {

constexpr int itemsAhead = 8;
constexpr int sectionRecordAhead = 12;
constexpr int sectionListAhead = 8;
constexpr int sectionItemsAhead = 4;

inline void prefetch(const void *address) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

// The record in 1-based slot position of a list of the document (the caller
// knows the position to be in range).
inline IniItem *itemIn(const IniSection *section, int position) {
    return slotPointer<IniItem>(listSlot(section->items, position));
}
inline IniSection *sectionIn(const IniFile *file, int position) {
    return slotPointer<IniSection>(listSlot(file->sections, position));
}

// What a walk reads of each item: its record, or its key and value too (a
// parsed record's texts lie behind it, past the cache line that holds its
// start).
enum class ItemReads { record, texts };

inline void prefetchItem(const IniItem *item, ItemReads reads) {
    const char *record = reinterpret_cast<const char *>(item);
    prefetch(record);
    if (reads == ItemReads::texts) prefetch(record + 64);
}

// Call for each position of a walk over a section's count items, before the
// item at position is read.
inline void prefetchItems(const IniSection *section, int position, int count, ItemReads reads = ItemReads::record) {
    if (position + itemsAhead <= count) prefetchItem(itemIn(section, position + itemsAhead), reads);
}

// Call for each position of a walk over the document's count sections,
// before the section at position is read. (A caller may have put a section
// without a list, or none, in the list.)
inline void prefetchSections(const IniFile *file, int position, int count, ItemReads reads = ItemReads::record) {
    if (position + sectionRecordAhead <= count) prefetch(sectionIn(file, position + sectionRecordAhead));
    if (position + sectionListAhead <= count) {
        const IniSection *section = sectionIn(file, position + sectionListAhead);
        if (section != nullptr && section->items != nullptr) prefetch(section->items->bytes);
    }
    if (position + sectionItemsAhead <= count) {
        const IniSection *section = sectionIn(file, position + sectionItemsAhead);
        const int items = section != nullptr ? iniListCount(section->items) : 0;
        for (int item = 1; item <= items && item <= itemsAhead; ++item) prefetchItem(itemIn(section, item), reads);
    }
}

}  // namespace qxini

#endif
