// Whether two documents are the same document: the check that a text edited
// to keep its layout really reads as the document it was edited for.
#include <cstring>

#include "layout.h"

namespace qxini::layout {
namespace {

const char *orEmpty(const char *text) { return text != nullptr ? text : ""; }

bool sameName(const char *a, const char *b, bool caseSensitive) {
    return caseSensitive ? std::strcmp(orEmpty(a), orEmpty(b)) == 0 : iniCompareText(orEmpty(a), orEmpty(b)) == 0;
}

bool sameItem(const IniItem *a, const IniItem *b, bool caseSensitive) {
    return sameName(a->key, b->key, caseSensitive) && std::strcmp(orEmpty(a->value), orEmpty(b->value)) == 0 &&
           a->quote == b->quote;
}

const char *nameOf(const IniSection *section) { return section->name; }
const char *nameOf(const IniItem *item) { return item->key; }

bool sameRecord(const IniItem *a, const IniItem *b, bool caseSensitive) { return sameItem(a, b, caseSensitive); }
bool sameRecord(const IniSection *a, const IniSection *b, bool caseSensitive);

// Two lists of records, position by position; a stretch of records of one
// name may come in any order, as sorting leaves records of equal names.
template <typename Record>
bool sameList(const IniList *want, const IniList *got, bool caseSensitive) {
    const int count = iniListCount(want);
    if (iniListCount(got) != count) return false;
    int start = 1;
    while (start <= count) {
        Record *first = nullptr;
        iniListGet(want, start, &first);
        int end = start;
        for (;; ++end) {
            if (end + 1 > count) break;
            Record *next = nullptr;
            iniListGet(want, end + 1, &next);
            if (!sameName(nameOf(first), nameOf(next), caseSensitive)) break;
        }
        Vector<bool> taken(static_cast<std::size_t>(end - start + 1), false);
        for (int i = start; i <= end; ++i) {
            Record *wanted = nullptr;
            iniListGet(want, i, &wanted);
            bool found = false;
            for (int j = start; j <= end && !found; ++j) {
                Record *candidate = nullptr;
                iniListGet(got, j, &candidate);
                if (!taken[j - start] && sameRecord(wanted, candidate, caseSensitive)) {
                    taken[j - start] = true;
                    found = true;
                }
            }
            if (!found) return false;
        }
        start = end + 1;
    }
    return true;
}

bool sameRecord(const IniSection *a, const IniSection *b, bool caseSensitive) {
    return sameName(a->name, b->name, caseSensitive) && sameList<IniItem>(a->items, b->items, caseSensitive);
}

}  // namespace

bool sameDocument(const IniFile *want, const IniFile *got) {
    return sameList<IniSection>(want->sections, got->sections, want->caseSensitive != 0);
}

}  // namespace qxini::layout
