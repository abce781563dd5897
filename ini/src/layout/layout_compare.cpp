// Whether two documents are the same document: the check that a text edited
// to keep its layout really reads as the document it was edited for.
#include <cstring>

#include "core/format.h"
#include "document/prefetch.h"
#include "layout/layout.h"

namespace qxini::layout {
namespace {

const char *orEmpty(const char *text) { return text != nullptr ? text : ""; }

// The bytes first: a text's own reading spells almost every name as the
// document does, and strcmp compares many bytes at a time.
bool sameName(const char *a, const char *b, bool caseSensitive) {
    if (std::strcmp(orEmpty(a), orEmpty(b)) == 0) return true;
    return !caseSensitive && iniCompareText(orEmpty(a), orEmpty(b)) == 0;
}

// Values are compared as the reader gives them back; the quote is only how
// the writer puts one on its line.
bool sameItem(const IniItem *a, const IniItem *b, bool caseSensitive) {
    return sameName(a->key, b->key, caseSensitive) && std::strcmp(orEmpty(a->value), orEmpty(b->value)) == 0;
}

const char *nameOf(const IniSection *section) { return section->name; }
const char *nameOf(const IniItem *item) { return item->key; }

bool sameRecord(const IniItem *a, const IniItem *b, bool caseSensitive) { return sameItem(a, b, caseSensitive); }
bool sameRecord(const IniSection *a, const IniSection *b, bool caseSensitive);

// Walks over records read from text, which a sort has left out of memory
// order, ask for them ahead as the document's own walks do (prefetch.h): an
// item or a section's record first, a section's item list, which lies
// elsewhere, once its record is in.
void prefetchAt(const Vector<IniItem *> &records, std::size_t at) {
    if (at + itemsAhead < records.size()) prefetch(records[at + itemsAhead]);
}
void prefetchAt(const Vector<IniSection *> &records, std::size_t at) {
    if (at + sectionRecordAhead < records.size()) prefetch(records[at + sectionRecordAhead]);
    if (at + sectionListAhead < records.size() && records[at + sectionListAhead]->items != nullptr)
        prefetch(records[at + sectionListAhead]->items->bytes);
}

template <typename Record>
Vector<Record *> recordsOf(const IniList *list) {
    Vector<Record *> records;
    const int count = iniListCount(list);
    for (int position = 1; position <= count; ++position) {
        Record *record = nullptr;
        iniListGet(list, position, &record);
        if (record != nullptr) records.push_back(record);
    }
    return records;
}

// Two lists of records, position by position; a stretch of records of one
// name may come in any order, as sorting leaves records of equal names.
template <typename Record>
bool sameList(const Vector<Record *> &want, const Vector<Record *> &got, bool caseSensitive) {
    const std::size_t count = want.size();
    if (got.size() != count) return false;
    // Almost always every record stands where its peer does.
    std::size_t same = 0;
    for (; same < count; ++same) {
        prefetchAt(want, same);
        prefetchAt(got, same);
        if (!sameRecord(want[same], got[same], caseSensitive)) break;
    }
    if (same == count) return true;
    std::size_t start = 0;
    while (start < count) {
        std::size_t end = start + 1;
        while (end < count && sameName(nameOf(want[start]), nameOf(want[end]), caseSensitive)) ++end;
        Vector<bool> taken(end - start, false);
        for (std::size_t i = start; i < end; ++i) {
            bool found = false;
            for (std::size_t j = start; j < end && !found; ++j) {
                if (!taken[j - start] && sameRecord(want[i], got[j], caseSensitive)) {
                    taken[j - start] = true;
                    found = true;
                }
            }
            if (!found) return false;
        }
        start = end;
    }
    return true;
}

// Whether two sections hold the same items in the same places, without
// gathering them first.
bool itemsInSamePlaces(const IniSection *want, const IniSection *got, bool caseSensitive) {
    const int count = iniListCount(want->items);
    if (iniListCount(got->items) != count) return false;
    for (int position = 1; position <= count; ++position) {
        prefetchItems(want, position, count);
        prefetchItems(got, position, count);
        const IniItem *a = itemIn(want, position);
        const IniItem *b = itemIn(got, position);
        if (a == nullptr || b == nullptr || !sameItem(a, b, caseSensitive)) return false;
    }
    return true;
}

bool sameRecord(const IniSection *a, const IniSection *b, bool caseSensitive) {
    return sameName(a->name, b->name, caseSensitive) &&
           (itemsInSamePlaces(a, b, caseSensitive) ||
            sameList<IniItem>(recordsOf<IniItem>(a->items), recordsOf<IniItem>(b->items), caseSensitive));
}

// In colon mode the keys before any header are written first and without a
// header, so wherever the document holds their section, the text gives it
// first; and a section of them without keys has no line at all. Both
// documents' such sections are taken out and compared apart.
Vector<IniSection *> withoutHeaderless(Vector<IniSection *> sections, bool colonMode, Vector<IniItem *> &keys) {
    if (!colonMode) return sections;
    Vector<IniSection *> rest;
    for (IniSection *section : sections) {
        // One read from a header "[(null)]" has its header line like any other.
        const bool headerless = section->name != nullptr && section->name == noHeaderSectionName && section->line < 0;
        if (!headerless) {
            rest.push_back(section);
            continue;
        }
        const Vector<IniItem *> items = recordsOf<IniItem>(section->items);
        keys.insert(keys.end(), items.begin(), items.end());
    }
    return rest;
}

}  // namespace

bool sameDocument(const IniFile *want, const IniFile *got) {
    const bool caseSensitive = want->caseSensitive != 0;
    const bool colonMode = (want->parseFlags & INI_PARSE_COLON) != 0;
    Vector<IniItem *> wantKeys;
    Vector<IniItem *> gotKeys;
    const Vector<IniSection *> wantSections =
        withoutHeaderless(recordsOf<IniSection>(want->sections), colonMode, wantKeys);
    const Vector<IniSection *> gotSections =
        withoutHeaderless(recordsOf<IniSection>(got->sections), colonMode, gotKeys);
    return sameList<IniItem>(wantKeys, gotKeys, caseSensitive) &&
           sameList<IniSection>(wantSections, gotSections, caseSensitive);
}

}  // namespace qxini::layout
