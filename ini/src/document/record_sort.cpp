// Sorting a document's lists by name for iniSort and the reader: (folded
// 8-byte prefix, record) pairs sorted by a radix sort of the prefixes, then
// names that share a prefix by the rest, and a list already in order is only
// checked. Names
// with surrounding blanks (which the reader never stores) take the plain road.
#include <cstdint>
#include <cstring>

#include "document/record_sort.h"

#include "core/large_blocks.h"
#include "document/fold.h"
#include "document/list_internal.h"
#include "document/prefetch.h"
#include "qxini/ini.h"
#include "core/text.h"

namespace {

using qxini::SortSpace;
using Entry = SortSpace::Entry;

// Lists up to this long are sorted by insertion, without a shared start.
constexpr int shortList = 16;

const char *nameOf(const void *record) { return *static_cast<const char *const *>(record); }

class Order {
public:
    // skip: the length of the start that all names of the list share.
    Order(bool caseSensitive, std::size_t skip) : caseSensitive_(caseSensitive), skip_(skip) {}

    // The comparator's order of two entries: -1, 0 or 1.
    int operator()(const Entry &a, const Entry &b) const {
        if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
        // Equal prefixes that end in a NUL are equal names.
        if ((a.prefix & 0xFF) == 0) return 0;
        const char *x = nameOf(a.record);
        const char *y = nameOf(b.record);
        for (std::size_t i = skip_ + 8;; ++i) {
            const int cx = fold(x[i]);
            const int cy = fold(y[i]);
            if (cx != cy) return cx < cy ? -1 : 1;
            if (cx == 0) return 0;
        }
    }

private:
    int fold(char c) const { return caseSensitive_ ? static_cast<unsigned char>(c) : qxini::upper(c); }
    bool caseSensitive_;
    std::size_t skip_;
};

// The length of the start that every name shares, so that the prefixes are
// taken after it (the names of a generated or numbered list often share one).
std::size_t sharedStart(const Entry *entries, int count, bool caseSensitive) {
    const char *first = nameOf(entries[0].record);
    std::size_t shared = std::strlen(first);
    for (int i = 1; i < count && shared > 0; ++i) {
        const char *name = nameOf(entries[i].record);
        std::size_t n = 0;
        while (n < shared && name[n] != '\0' &&
               (caseSensitive ? name[n] == first[n] : qxini::upper(name[n]) == qxini::upper(first[n])))
            ++n;
        shared = n;
    }
    return shared;
}

// Whether every name can be ordered by its folded bytes alone, as
// iniCompareText orders names without leading or trailing white space.
// It is the first to read the records, which lie in memory in another order
// than the list's when a list was sorted before, so it asks for them ahead.
bool plainNames(const Entry *entries, int count, bool caseSensitive) {
    for (int i = 0; i < count; ++i) {
        if (i + qxini::itemsAhead < count) {
            const char *record = static_cast<const char *>(entries[i + qxini::itemsAhead].record);
            qxini::prefetch(record);
            qxini::prefetch(record + 64);  // the name, behind a record read from text
        }
        if (entries[i].record == nullptr) return false;
        const char *name = nameOf(entries[i].record);
        if (name == nullptr) return false;
        if (caseSensitive || name[0] == '\0') continue;
        if (qxini::isSpace(name[0]) || qxini::isSpace(name[std::strlen(name) - 1])) return false;
    }
    return true;
}

// Whether two neighbours of sorted entries are equal names; only entries
// that share their prefix are compared further.
bool equalNeighbours(const Entry *entries, int count, const Order &order) {
    for (int i = 1; i < count; ++i) {
        if (entries[i - 1].prefix == entries[i].prefix && order(entries[i - 1], entries[i]) == 0) return true;
    }
    return false;
}

// The same for a list sorted by its comparator.
bool equalNeighbours(const IniList *list, int count, IniCompareFn compare) {
    for (int i = 2; i <= count; ++i) {
        if (compare(qxini::listSlot(list, i - 1), qxini::listSlot(list, i)) == 0) return true;
    }
    return false;
}

// A list sorted in place by its comparator.
bool sortedByComparator(IniList *list, int count, IniCompareFn compare) {
    iniListSort(list, compare);
    return equalNeighbours(list, count, compare);
}

bool inOrder(const Entry *entries, int count, const Order &order) {
    for (int i = 1; i < count; ++i) {
        if (order(entries[i - 1], entries[i]) > 0) return false;
    }
    return true;
}

// Insertion sort, for the short lists that most sections have.
void insertionSort(Entry *entries, int count, const Order &order) {
    for (int i = 1; i < count; ++i) {
        const Entry moving = entries[i];
        int j = i;
        for (; j > 0 && order(moving, entries[j - 1]) < 0; --j) entries[j] = entries[j - 1];
        entries[j] = moving;
    }
}

// LSD radix sort of entries by prefix, one pass per byte in which the
// prefixes differ, using scratch (as long); the result ends in entries.
void radixSort(Entry *entries, Entry *scratch, int count) {
    static_assert(sizeof(std::size_t) >= 4);
    std::size_t counts[8][256] = {};
    for (int i = 0; i < count; ++i) {
        const std::uint64_t prefix = entries[i].prefix;
        for (int b = 0; b < 8; ++b) ++counts[b][(prefix >> (8 * b)) & 0xFF];
    }
    Entry *from = entries;
    Entry *to = scratch;
    for (int b = 0; b < 8; ++b) {
        std::size_t *bucket = counts[b];
        if (bucket[(from[0].prefix >> (8 * b)) & 0xFF] == static_cast<std::size_t>(count)) continue;
        std::size_t offset = 0;
        for (int v = 0; v < 256; ++v) {
            const std::size_t n = bucket[v];
            bucket[v] = offset;
            offset += n;
        }
        for (int i = 0; i < count; ++i) to[bucket[(from[i].prefix >> (8 * b)) & 0xFF]++] = from[i];
        Entry *swap = from;
        from = to;
        to = swap;
    }
    if (from != entries) std::memcpy(entries, from, static_cast<std::size_t>(count) * sizeof(Entry));
}

// Bottom-up merge sort of entries, using scratch (as long); the result ends
// in entries.
void mergeSort(Entry *entries, Entry *scratch, int count, const Order &order) {
    Entry *from = entries;
    Entry *to = scratch;
    for (int width = 1; width < count; width *= 2) {
        for (int low = 0; low < count; low += 2 * width) {
            const int middle = low + width < count ? low + width : count;
            const int high = low + 2 * width < count ? low + 2 * width : count;
            int i = low;
            int j = middle;
            int k = low;
            while (i < middle && j < high) to[k++] = order(from[j], from[i]) < 0 ? from[j++] : from[i++];
            while (i < middle) to[k++] = from[i++];
            while (j < high) to[k++] = from[j++];
        }
        Entry *swap = from;
        from = to;
        to = swap;
    }
    if (from != entries) std::memcpy(entries, from, static_cast<std::size_t>(count) * sizeof(Entry));
}

}  // namespace

namespace qxini {

SortSpace::~SortSpace() { releaseLarge(entries_, 2 * static_cast<std::size_t>(capacity_) * sizeof(Entry)); }

bool SortSpace::reserve(int count) {
    if (count <= capacity_ || count < 2) return true;
    void *grown = allocateLarge(2 * static_cast<std::size_t>(count) * sizeof(Entry));
    if (grown == nullptr) return false;
    releaseLarge(entries_, 2 * static_cast<std::size_t>(capacity_) * sizeof(Entry));
    entries_ = static_cast<Entry *>(grown);
    capacity_ = count;
    return true;
}

bool SortSpace::sort(IniList *list, bool caseSensitive) const {
    const int count = iniListCount(list);
    if (count < 2) return false;
    const IniCompareFn plain = caseSensitive ? iniCompareRecordsExact : iniCompareRecords;
    // Without room for the pairs, or with names the prefixes cannot order,
    // the list is sorted in place by its comparator.
    if (count > capacity_) return sortedByComparator(list, count, plain);
    Entry *entries = entries_;
    for (int i = 0; i < count; ++i) entries[i].record = slotPointer<const void>(listSlot(list, i + 1));
    if (!plainNames(entries, count, caseSensitive)) return sortedByComparator(list, count, plain);
    const std::size_t skip = count > shortList ? sharedStart(entries, count, caseSensitive) : 0;
    for (int i = 0; i < count; ++i) entries[i].prefix = sortPrefix(nameOf(entries[i].record) + skip, caseSensitive);
    const Order order(caseSensitive, skip);
    if (inOrder(entries, count, order)) return equalNeighbours(entries, count, order);
    if (count <= shortList) {
        insertionSort(entries, count, order);
    } else {
        radixSort(entries, entries + count, count);
        // Names that share their prefix are put in order by the rest.
        for (int i = 0; i < count;) {
            int j = i + 1;
            while (j < count && entries[j].prefix == entries[i].prefix) ++j;
            if (j - i > 1 && (entries[i].prefix & 0xFF) != 0) {
                if (j - i <= shortList)
                    insertionSort(entries + i, j - i, order);
                else
                    mergeSort(entries + i, entries + count + i, j - i, order);
            }
            i = j;
        }
    }
    for (int i = 0; i < count; ++i) std::memcpy(listSlot(list, i + 1), &entries[i].record, sizeof(void *));
    return equalNeighbours(entries, count, order);
}

int longestList(const IniFile *file) {
    int longest = iniListCount(file->sections);
    const int count = iniListCount(file->sections);
    for (int position = 1; position <= count; ++position) {
        const IniSection *section = slotPointer<IniSection>(listSlot(file->sections, position));
        if (section != nullptr && iniListCount(section->items) > longest) longest = iniListCount(section->items);
    }
    return longest;
}

void sortDocument(IniFile *file, const SortSpace &space, MergeEqualFn mergeEqual) {
    const bool caseSensitive = file->caseSensitive != 0;
    const int count = iniListCount(file->sections);
    for (int position = 1; position <= count; ++position) {
        IniSection *section = slotPointer<IniSection>(listSlot(file->sections, position));
        if (section == nullptr) continue;
        if (space.sort(section->items, caseSensitive) && mergeEqual != nullptr) mergeEqual(section, caseSensitive);
        section->sorted = 1;
    }
    space.sort(file->sections, caseSensitive);
    file->sorted = 1;
}

}  // namespace qxini
