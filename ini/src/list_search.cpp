// Searching and sorting an IniList: binary search, linear find, sorted
// insertion and qsort, each with the byte comparator as fallback.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "list_internal.h"
#include "qxini/ini.h"

// Element length of the default comparator; set from the list's element size
// by every operation that falls back to it.
extern "C" {
int iniListCompareLength = 1;
}

// memcmp order of iniListCompareLength bytes at key and at the slot; none
// orders first.
extern "C" int iniListCompareBytes(const void *key, const void *slot) {
    if (key == nullptr || slot == nullptr) return key == slot ? 0 : (key == nullptr ? -1 : 1);
    return std::memcmp(key, slot, static_cast<std::size_t>(iniListCompareLength));
}

namespace {

bool hasSlots(const IniList *list) { return list != nullptr && list->bytes != nullptr; }

IniCompareFn orDefault(const IniList *list, IniCompareFn compare) {
    if (compare != nullptr) return compare;
    iniListCompareLength = qxini::listHeader(list)->elementSize;
    return iniListCompareBytes;
}

}  // namespace

// 0-based index of an element equal to key, or -(insertion index) - 1; -1
// (nothing to search) for a none base or key.
extern "C" int iniBinarySearch(const void *base, int count, int elementSize, const void *key,
                               IniCompareFn compare) {
    if (base == nullptr || key == nullptr) return -1;
    if (compare == nullptr) {
        iniListCompareLength = elementSize;
        compare = iniListCompareBytes;
    }
    const auto *slots = static_cast<const uint8_t *>(base);
    int64_t low = 0;
    int64_t high = static_cast<int64_t>(count) - 1;
    int64_t middle = 0;
    int last = 0;
    while (low <= high) {
        middle = (low + high) >> 1;
        last = compare(key, slots + middle * elementSize);
        if (last == 0) return static_cast<int>(middle);
        if (last < 0) {
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    int64_t insertion = last > 0 ? middle + 1 : middle;
    return static_cast<int>(-1 - insertion);
}

// 1-based position of an element equal to key by binary search, 0 when none.
extern "C" int iniListSearch(const IniList *list, const void *key, IniCompareFn compare) {
    if (!hasSlots(list) || key == nullptr) return 0;
    compare = orDefault(list, compare);
    const IniListHeader *header = qxini::listHeader(list);
    int r = iniBinarySearch(list->bytes + INI_LIST_HEADER_BYTES, header->count,
                            header->elementSize, key, compare);
    return r >= 0 ? r + 1 : 0;
}

// 1-based position of the first element equal to key in slot order, 0 when none.
extern "C" int iniListFind(const IniList *list, const void *key, IniCompareFn compare) {
    if (!hasSlots(list) || key == nullptr || qxini::listHeader(list)->count == 0) return 0;
    compare = orDefault(list, compare);
    const int count = qxini::listHeader(list)->count;
    for (int position = 1; position <= count; ++position) {
        if (compare(key, qxini::listSlot(list, position)) == 0) return position;
    }
    return 0;
}

// Inserts element at its place by binary search (before an equal element the
// search meets); 1 when inserted, 0 on failure with the list unchanged.
extern "C" int iniListInsertSorted(IniList *list, const void *element, IniCompareFn compare) {
    if (!hasSlots(list) || element == nullptr) return 0;
    compare = orDefault(list, compare);
    const IniListHeader *header = qxini::listHeader(list);
    const int count = header->count;
    int position = -1;
    if (count > 0) {
        int r = iniBinarySearch(list->bytes + INI_LIST_HEADER_BYTES, count, header->elementSize,
                                element, compare);
        if (r >= 0) {
            position = r + 1;
        } else {
            int p = -r;
            position = p > count ? 0 : p;
        }
    }
    return iniListInsert(list, element, position);
}

// Sorts the elements in place with qsort; equal elements end in any order.
extern "C" void iniListSort(IniList *list, IniCompareFn compare) {
    if (!hasSlots(list)) return;
    compare = orDefault(list, compare);
    const IniListHeader *header = qxini::listHeader(list);
    if (header->count == 0) return;
    std::qsort(list->bytes + INI_LIST_HEADER_BYTES, static_cast<std::size_t>(header->count),
               static_cast<std::size_t>(header->elementSize), compare);
}
