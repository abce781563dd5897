// Sorting a whole document by name, with the room for it taken beforehand so
// that the sort itself cannot fail: the reader takes it before it joins
// continuation lines, when running out of memory can still be reported.
#ifndef QXINI_RECORD_SORT_H
#define QXINI_RECORD_SORT_H

#include <cstdint>

#include "qxini/ini.h"

namespace qxini {

class SortSpace {
public:
    struct Entry {
        std::uint64_t prefix;  // the name's first 8 bytes, folded, as a number
        const void *record;    // begins with its name
    };

    SortSpace() = default;
    SortSpace(const SortSpace &) = delete;
    SortSpace &operator=(const SortSpace &) = delete;
    ~SortSpace();

    // Room to sort lists of up to count records; false when memory runs out.
    bool reserve(int count);
    // Sorts a list of section or item pointers in the order of
    // iniCompareRecords (iniCompareRecordsExact when caseSensitive). A list
    // longer than the room reserved is sorted with qsort instead. True when
    // two names of the list compare equal (they are neighbours now).
    bool sort(IniList *list, bool caseSensitive) const;

private:
    Entry *entries_ = nullptr;  // 2 * capacity_ entries: the pairs and the merge's scratch
    int capacity_ = 0;
};

// The length of the document's longest list (its sections or one's items).
int longestList(const IniFile *file);

// Merges the items of equal keys of a section whose sort made them neighbours.
using MergeEqualFn = void (*)(IniSection *section, bool caseSensitive);

// iniSort with the room of space: every item list, then the section list.
// With mergeEqual, each item list that holds equal keys once sorted is handed
// to it before the sections are sorted.
void sortDocument(IniFile *file, const SortSpace &space, MergeEqualFn mergeEqual = nullptr);

}  // namespace qxini

#endif
