// Writing one value into a document: replaces the value of an existing key
// (with uniqueNames) or inserts a new item, creating the section on demand,
// each at its comparator place in sorted lists.
#include "core/alloc.h"
#include "document/edit_log.h"
#include "qxini/ini.h"
#include "document/records.h"
#include "core/text.h"

namespace {

// Names are stored trimmed, so a name of blanks only would be stored empty.
bool isBlankName(const char *name) { return qxini::trim(name).empty(); }

// A trimmed copy of name in out when it has blanks at an end (out stays
// empty when it has none); false when memory runs out.
bool trimmedName(const char *name, qxini::Owned<char> &out) {
    const std::string_view text(name);
    if (qxini::trim(text).size() == text.size()) return true;
    out.reset(iniTrimCopy(name));
    return static_cast<bool>(out);
}

IniCompareFn recordComparator(const IniFile *file) {
    return file->caseSensitive ? iniCompareRecordsExact : iniCompareRecords;
}

// Adds record (an IniSection or IniItem pointer) to list, sorted or appended.
bool insertRecord(IniList *list, void *record, bool sorted, IniCompareFn compare) {
    return sorted ? iniListInsertSorted(list, &record, compare) != 0 : iniListInsert(list, &record, 0) != 0;
}

// Puts value into section: 0 on success, INI_ERR_NOMEM when out of memory (a replaced
// item keeps its old value, an item not inserted is freed).
int storeValue(IniFile *file, IniSection *section, const char *key, const char *value, int32_t quote) {
    IniItem *item = iniFindItem(section, file->caseSensitive, key);
    if (item != nullptr && file->uniqueNames) {
        char *copy = iniTrimCopy(value);
        if (copy == nullptr) return INI_ERR_NOMEM;
        qxini::releaseText(qxini::blockOf(item), item->value);
        item->value = copy;
    } else {
        item = iniItemCreate(key, value, 0);
        if (item == nullptr) return INI_ERR_NOMEM;
        if (!insertRecord(section->items, item, section->sorted != 0, recordComparator(file))) {
            iniItemDestroy(item);
            return INI_ERR_NOMEM;
        }
    }
    item->quote = quote;
    return INI_OK;
}

}  // namespace

// 1 when the value is stored and its section is current; INI_ERR_EMPTY_NAME for an empty
// (or blank-only) section name or key and INI_ERR_INVALID for a none argument (nothing touched), INI_ERR_NOMEM when
// out of memory (everything this call created is freed, current is none).
extern "C" int iniSetValue(IniFile *file, const char *section, const char *key, const char *value, int32_t quote) {
    if (file == nullptr || section == nullptr || key == nullptr || value == nullptr) return INI_ERR_INVALID;
    if (isBlankName(section) || isBlankName(key)) return INI_ERR_EMPTY_NAME;
    // Names are stored trimmed, so they are looked up trimmed: byte for byte
    // (caseSensitive), " a" would not find the "a" it would be stored as, and
    // a second record of that name would appear.
    qxini::Owned<char> trimmedSection;
    qxini::Owned<char> trimmedKey;
    if (!trimmedName(section, trimmedSection) || !trimmedName(key, trimmedKey)) return INI_ERR_NOMEM;
    if (trimmedSection) section = trimmedSection.get();
    if (trimmedKey) key = trimmedKey.get();

    // How the key stood before, for a save that merges this change into what
    // another writer saved meanwhile.
    qxini::LogUndo undo;
    if (!qxini::logKey(file, section, key, &undo)) {
        file->current = nullptr;
        return INI_ERR_NOMEM;
    }

    IniSection *target = iniFindSection(file, section);
    IniSection *created = nullptr;
    if (target == nullptr) {
        created = iniSectionCreate(section, file->sorted);
        target = created;
    }
    int result = target != nullptr ? storeValue(file, target, key, value, quote) : INI_ERR_NOMEM;
    if (result == INI_OK && created != nullptr &&
        !insertRecord(file->sections, created, file->sorted != 0, recordComparator(file)))
        result = INI_ERR_NOMEM;
    if (result != INI_OK) {
        if (created != nullptr) iniSectionDestroy(created);
        qxini::undoLogKey(file, undo);
        file->current = nullptr;
        return result;
    }
    file->current = target;
    return 1;
}
