// Finding sections and items by name (binary search in sorted lists, first
// match in order otherwise, with the document's one-section cache), sorting a
// whole document, and the positional accessors that walk it in list order.
#include "document/edit_log.h"
#include "document/list_internal.h"
#include "document/prefetch.h"
#include "qxini/ini.h"
#include "document/record_sort.h"

namespace {

IniCompareFn keyComparator(int caseSensitive) { return caseSensitive != 0 ? iniCompareKeyExact : iniCompareKey; }

int findInList(const IniList *list, int sorted, int caseSensitive, const char *name) {
    if (name == nullptr) return 0;
    IniCompareFn compare = keyComparator(caseSensitive);
    return sorted == 1 ? iniListSearch(list, name, compare) : iniListFind(list, name, compare);
}

// The position of the section named name beside the last two where
// iniFindSection found one, or 0: a caller that walks the sections in order,
// forward or back (a list of hosts taken from its end), asks for the next
// one, perhaps with a look at another section between two steps. With unique
// names no other section has that name. Few places are looked at, since each
// may cost a lookup that goes elsewhere a cache miss.
int nearFound(const IniFile *file, const char *name, IniCompareFn compare) {
    if (file->sorted != 1 || file->uniqueNames == 0) return 0;
    const int last = qxini::blockOf(file)->foundPositions[0];
    const int before = qxini::blockOf(file)->foundPositions[1];
    if (last <= 0) return 0;
    const int count = iniListCount(file->sections);
    for (const int position : {before, last + 1, before + 1, last - 1, before - 1}) {
        if (position >= 1 && position <= count && compare(name, qxini::listSlot(file->sections, position)) == 0)
            return position;
    }
    return 0;
}

void noteFound(IniFile *file, int position) {
    int *found = qxini::blockOf(file)->foundPositions;
    if (found[0] == position) return;
    found[1] = found[0];
    found[0] = position;
}

// A short item list's records are asked for all at once before it is
// searched: each step of a search waits on the record it compares, while the
// records of a section read from text lie near each other, so fetching them
// side by side costs about one wait. A longer list keeps the plain search.
constexpr int itemsFetchedTogether = 16;

void prefetchShortList(const IniSection *section) {
    const int count = iniListCount(section->items);
    if (count > itemsFetchedTogether) return;
    for (int position = 1; position <= count; ++position) qxini::prefetch(qxini::itemIn(section, position));
}

}  // namespace

// 1-based position of the section named name, 0 when there is none.
extern "C" int iniFindSectionIndex(IniFile *file, const char *name) {
    if (file == nullptr) return 0;
    return findInList(file->sections, file->sorted, file->caseSensitive, name);
}

// The section named name (borrowed; it becomes `current`), or none, which
// leaves `current` as it was.
extern "C" IniSection *iniFindSection(IniFile *file, const char *name) {
    if (file == nullptr || name == nullptr) return nullptr;
    const IniCompareFn compare = keyComparator(file->caseSensitive);
    IniSection *cached = file->current;
    if (cached != nullptr) {
        const void *slot = &cached;
        if (compare(name, slot) == 0) return cached;
    }
    int position = nearFound(file, name, compare);
    if (position == 0) position = iniFindSectionIndex(file, name);
    if (position <= 0) return nullptr;
    IniSection *found = qxini::listAt<IniSection>(file->sections, position);
    if (found != nullptr) {
        file->current = found;
        noteFound(file, position);
    }
    return found;
}

// 1-based position of the item with key in the section, 0 when there is none.
extern "C" int iniFindItemIndex(const IniSection *section, int caseSensitive, const char *key) {
    if (section == nullptr) return 0;
    if (key != nullptr) prefetchShortList(section);
    return findInList(section->items, section->sorted, caseSensitive, key);
}

// The item with key (borrowed), or none.
extern "C" IniItem *iniFindItem(const IniSection *section, int caseSensitive, const char *key) {
    int position = iniFindItemIndex(section, caseSensitive, key);
    return position > 0 ? qxini::listAt<IniItem>(section->items, position) : nullptr;
}

// Sorts every item list and the section list by the document's comparator
// and marks everything sorted; records (and `current`) stay valid.
extern "C" void iniSort(IniFile *file) {
    if (file == nullptr) return;
    qxini::SortSpace space;
    // Without the room the lists are sorted in place.
    (void)space.reserve(qxini::longestList(file));
    qxini::sortDocument(file, space);
}

// Number of sections; 0 for none.
extern "C" int iniSectionCount(const IniFile *file) { return file == nullptr ? 0 : iniListCount(file->sections); }

// The section at position n (1..count; it becomes `current`), or none.
extern "C" IniSection *iniSectionAt(IniFile *file, int n) {
    if (file == nullptr || n < 1 || n > iniListCount(file->sections)) return nullptr;
    IniSection *section = qxini::listAt<IniSection>(file->sections, n);
    if (section != nullptr) file->current = section;
    return section;
}

// Number of items of the named section; 0 when it is absent.
extern "C" int iniItemCount(IniFile *file, const char *section) {
    IniSection *found = iniFindSection(file, section);
    return found == nullptr ? 0 : iniListCount(found->items);
}

// The key (borrowed) of the item at position n (1..count) of the named
// section, or none.
extern "C" const char *iniItemAt(IniFile *file, const char *section, int n) {
    IniSection *found = iniFindSection(file, section);
    if (found == nullptr || n < 1 || n > iniListCount(found->items)) return nullptr;
    IniItem *item = qxini::listAt<IniItem>(found->items, n);
    return item == nullptr ? nullptr : item->key;
}
