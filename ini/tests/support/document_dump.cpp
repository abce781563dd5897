// Text rendering of documents and lists for the INI tests.
#include "support/document_dump.h"

namespace qxtest {

// Turns documents and lists into plain values that tests can compare, and builds lists from such
// values. The walks use the library's list positions, which run from 1 to the count.
std::string dumpDocument(const IniFile *file) {
    std::string out;
    const int sections = iniListCount(file->sections);
    for (int s = 1; s <= sections; ++s) {
        IniSection *section = nullptr;
        iniListGet(file->sections, s, &section);
        out += "[" + std::string(section->name) + "]@" + std::to_string(section->line) + "\n";
        const int items = iniListCount(section->items);
        for (int i = 1; i <= items; ++i) {
            IniItem *item = nullptr;
            iniListGet(section->items, i, &item);
            out += std::string(item->key) + "=" + item->value + "@" + std::to_string(item->line);
            if (item->quote != 0) out += " q" + std::to_string(item->quote);
            out += "\n";
        }
    }
    return out;
}

std::vector<std::uintptr_t> listElements(const IniList *list) {
    std::vector<std::uintptr_t> values;
    for (int p = 1; p <= iniListCount(list); ++p) {
        // iniListGet writes the stored element itself into value, so a pointer in the list comes
        // out as its number.
        std::uintptr_t value = 0;
        iniListGet(list, p, &value);
        values.push_back(value);
    }
    return values;
}

IniList *makeList(const std::vector<std::uintptr_t> &values) {
    IniList *list = iniListCreate();
    // Position 0 appends, so the list keeps the order of values. The caller must destroy the list,
    // for example through OwnedList.
    for (std::uintptr_t value : values) iniListInsert(list, &value, 0);
    return list;
}

}  // namespace qxtest
