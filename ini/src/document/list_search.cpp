// Searching and sorting an IniList: binary search, linear find, sorted
// insertion and a stable sort, each with the byte comparator as fallback.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "document/list_internal.h"
#include "qxini/ini.h"
#include "document/stable_sort.h"

// Element length of iniListCompareBytes, for callers that use it as their
// comparator. The list calls given no comparator compare the element bytes
// themselves and never touch it, so lists of different element sizes can be
// searched and sorted on different threads at once.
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

// The comparison of a call: the caller's comparator, or memcmp order of the
// element's own size when it names none.
class Comparison {
public:
    Comparison(IniCompareFn compare, int elementSize)
        : compare_(compare), size_(static_cast<std::size_t>(elementSize)) {}
    int operator()(const void *key, const void *slot) const {
        return compare_ != nullptr ? compare_(key, slot) : std::memcmp(key, slot, size_);
    }

private:
    IniCompareFn compare_;
    std::size_t size_;
};

Comparison comparisonOf(const IniList *list, IniCompareFn compare) {
    return Comparison(compare, qxini::listHeader(list)->elementSize);
}

// 0-based index of an element equal to key, or -(insertion index) - 1.
int binarySearch(const uint8_t *slots, int count, int elementSize, const void *key, const Comparison &compare) {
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

void swapBytes(uint8_t *a, uint8_t *b, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        const uint8_t byte = a[i];
        a[i] = b[i];
        b[i] = byte;
    }
}

// Heap sort in memcmp order of the elements' bytes: in place, with no
// allocation and no shared state (qsort's comparator could not be told the
// element size otherwise).
void sortBytes(uint8_t *slots, std::size_t count, std::size_t size) {
    auto at = [&](std::size_t i) { return slots + i * size; };
    auto siftDown = [&](std::size_t root, std::size_t end) {
        for (std::size_t child; (child = 2 * root + 1) < end; root = child) {
            if (child + 1 < end && std::memcmp(at(child), at(child + 1), size) < 0) ++child;
            if (std::memcmp(at(root), at(child), size) >= 0) return;
            swapBytes(at(root), at(child), size);
        }
    };
    for (std::size_t start = count / 2; start > 0; --start) siftDown(start - 1, count);
    for (std::size_t end = count; end > 1; --end) {
        swapBytes(at(0), at(end - 1), size);
        siftDown(0, end - 1);
    }
}

}  // namespace

// 0-based index of an element equal to key, or -(insertion index) - 1; -1
// (nothing to search) for a none base or key.
extern "C" int iniBinarySearch(const void *base, int count, int elementSize, const void *key, IniCompareFn compare) {
    if (base == nullptr || key == nullptr) return -1;
    return binarySearch(static_cast<const uint8_t *>(base), count, elementSize, key, Comparison(compare, elementSize));
}

// 1-based position of an element equal to key by binary search, 0 when none.
extern "C" int iniListSearch(const IniList *list, const void *key, IniCompareFn compare) {
    if (!hasSlots(list) || key == nullptr) return 0;
    const IniListHeader *header = qxini::listHeader(list);
    int r = binarySearch(list->bytes + INI_LIST_HEADER_BYTES, header->count, header->elementSize, key,
                         comparisonOf(list, compare));
    return r >= 0 ? r + 1 : 0;
}

// 1-based position of the first element equal to key in slot order, 0 when none.
extern "C" int iniListFind(const IniList *list, const void *key, IniCompareFn compare) {
    if (!hasSlots(list) || key == nullptr || qxini::listHeader(list)->count == 0) return 0;
    const Comparison comparison = comparisonOf(list, compare);
    const int count = qxini::listHeader(list)->count;
    for (int position = 1; position <= count; ++position) {
        if (comparison(key, qxini::listSlot(list, position)) == 0) return position;
    }
    return 0;
}

// Inserts element at its place by binary search (before an equal element the
// search meets); 1 when inserted, 0 on failure with the list unchanged.
extern "C" int iniListInsertSorted(IniList *list, const void *element, IniCompareFn compare) {
    if (!hasSlots(list) || element == nullptr) return 0;
    const IniListHeader *header = qxini::listHeader(list);
    const int count = header->count;
    int position = -1;
    if (count > 0) {
        int r = binarySearch(list->bytes + INI_LIST_HEADER_BYTES, count, header->elementSize, element,
                             comparisonOf(list, compare));
        if (r >= 0) {
            position = r + 1;
        } else {
            int p = -r;
            position = p > count ? 0 : p;
        }
    }
    return iniListInsert(list, element, position);
}

// Sorts the elements in place (stably with a comparator, else by their
// bytes, where equal elements are alike); equal elements keep their order.
extern "C" void iniListSort(IniList *list, IniCompareFn compare) {
    if (!hasSlots(list)) return;
    const IniListHeader *header = qxini::listHeader(list);
    if (header->count == 0) return;
    const auto count = static_cast<std::size_t>(header->count);
    const auto size = static_cast<std::size_t>(header->elementSize);
    uint8_t *slots = list->bytes + INI_LIST_HEADER_BYTES;
    if (compare == nullptr) {
        sortBytes(slots, count, size);
        return;
    }
    qxini::stableSort(slots, count, size, compare);
}
