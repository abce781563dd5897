// Document checks shared by the reader, round-trip and out-of-memory targets.
#include "document_checks.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_input.h"
#include "qxtest/documents.h"

namespace qxfuzz {

namespace {

// Checks a document's lists against its own flags, compares the query functions with each other,
// and renders documents as text that can be compared. Records are reached by position, counted
// from 1, and names are compared by the rule the document itself uses, so one set of checks serves
// case-sensitive and case-insensitive files. A broken promise ends in fail(), which does not
// return, so later steps may rely on what earlier ones established. The rendering folds away
// differences the caller accepts, leaving plain string equality to decide.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool trimmedAndNotEmpty(const char *name) {
    if (name == nullptr || name[0] == '\0') return false;
    const std::size_t length = std::strlen(name);
    return !isBlank(name[0]) && !isBlank(name[length - 1]);
}

// Mirrors the document's own ordering: byte order when it is case-sensitive, the library's
// comparison otherwise. Callers rely on the sign and on zero for equal names.
int compareNames(const IniFile *file, const char *a, const char *b) {
    if (file->caseSensitive != 0) {
        const int r = std::strcmp(a, b);
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    return iniCompareText(a, b);
}

// Reports a broken promise with what the caller adds to every report.
[[noreturn]] void failIn(const std::string &detail, const std::string &what) {
    fail(detail.empty() ? what : what + "\n" + detail);
}

// Typed access to a list, with positions from 1 to the count. value starts as null, so a get that
// stores nothing yields null.
template <typename T>
T *at(const IniList *list, int position) {
    T *value = nullptr;
    iniListGet(list, position, &value);
    return value;
}

// The names of a list (sections or items), checked for order and uniqueness.
template <typename T>
void checkNames(const IniFile *file, const IniList *list, bool sorted, const std::string &where,
                const std::string &detail) {
    const int count = iniListCount(list);
    for (int p = 1; p <= count; ++p) {
        // Reads the record's address as the address of its name pointer, which lets one template
        // serve both record types. It holds only while the name of IniSection and the key of
        // IniItem are the first member.
        const char *name = *reinterpret_cast<char *const *>(at<T>(list, p));
        if (!trimmedAndNotEmpty(name))
            failIn(detail, where + ": name not trimmed or empty: [" + std::string(name) + "]");
        // The first name has no neighbour before it. In a sorted list equal names stand side by
        // side, so comparing neighbours finds both wrong order and duplicates.
        if (p == 1) continue;
        const char *previous = *reinterpret_cast<char *const *>(at<T>(list, p - 1));
        const int order = compareNames(file, previous, name);
        if (sorted && order > 0) failIn(detail, where + ": not in order: [" + previous + "] before [" + name + "]");
        if (sorted && file->uniqueNames != 0 && order == 0)
            failIn(detail, where + ": equal names with uniqueNames: [" + previous + "], [" + name + "]");
    }
    // An unsorted list can hide equal names far apart, so every pair is compared. The limit keeps
    // that affordable: 256 names take 32640 comparisons, and longer unsorted lists go without this
    // check.
    if (sorted || file->uniqueNames == 0 || count > 256) return;
    for (int p = 1; p <= count; ++p)
        for (int q = p + 1; q <= count; ++q) {
            const char *a = *reinterpret_cast<char *const *>(at<T>(list, p));
            const char *b = *reinterpret_cast<char *const *>(at<T>(list, q));
            if (compareNames(file, a, b) == 0)
                failIn(detail, where + ": equal names with uniqueNames: [" + a + "], [" + b + "]");
        }
}

}  // namespace

void checkLoadedDocument(IniFile *file, const std::string &stage, const std::string &detail) {
    // Only a flag of exactly 1 claims order; with any other value the list gets the pairwise check
    // instead.
    checkNames<IniSection>(file, file->sections, file->sorted == 1, stage + ", sections", detail);
    for (int s = 1; s <= iniListCount(file->sections); ++s) {
        IniSection *section = at<IniSection>(file->sections, s);
        const std::string where = stage + ", section [" + section->name + "]";
        checkNames<IniItem>(file, section->items, section->sorted == 1, where, detail);
        IniSection *found = iniFindSection(file, section->name);
        // Compares names and not pointers, since without uniqueNames the lookup may return another
        // section of an equal name.
        if (found == nullptr || compareNames(file, found->name, section->name) != 0)
            failIn(detail, where + ": not found by its own name");
        for (int i = 1; i <= iniListCount(section->items); ++i) {
            IniItem *item = at<IniItem>(section->items, i);
            if (item->value == nullptr) failIn(detail, where + ": item without a value");
            if (item->quote != 0 && item->quote != '"' && item->quote != '\'')
                failIn(detail, where + ": item with quote " + std::to_string(item->quote));
            IniItem *byKey = iniFindItem(section, file->caseSensitive, item->key);
            if (byKey == nullptr || compareNames(file, byKey->key, item->key) != 0)
                failIn(detail, where + ": key [" + item->key + "] not found by lookup");
            // With uniqueNames there is no equal key to find instead, so the lookup must return
            // this very item.
            if (file->uniqueNames != 0 && byKey != item)
                failIn(detail, where + ": lookup of [" + item->key + "] found another item");
        }
    }
}

void queryEverything(IniFile *file, const std::string &extraName) {
    const int sections = iniSectionCount(file);
    // Runs from 0 to one past the count, so both positions just outside the range are asked for
    // and must give null.
    for (int s = 0; s <= sections + 1; ++s) {
        IniSection *section = iniSectionAt(file, s);
        if ((section != nullptr) != (s >= 1 && s <= sections)) fail("iniSectionAt(" + std::to_string(s) + ")");
        if (section == nullptr) continue;
        const char *name = section->name;
        const int items = iniItemCount(file, name);
        // The count is looked up by name. If names may repeat, it can belong to another section of
        // the same name, so it is compared only with uniqueNames.
        if (file->uniqueNames != 0 && items != iniListCount(section->items))
            fail(std::string("iniItemCount of [") + name + "]");
        for (int i = 0; i <= items + 1; ++i) {
            const char *key = iniItemAt(file, name, i);
            const char *byIndex = nullptr;
            const int indexed = iniGetValueByIndex(file, name, i, &byIndex);
            // The key and the value by index must agree: both present from 1 to items, both absent
            // at 0 and items + 1.
            if ((key != nullptr) != (i >= 1 && i <= items) || (indexed == 1) != (key != nullptr))
                fail(std::string("positional access to [") + name + "] at " + std::to_string(i));
            if (key == nullptr) continue;
            const char *value = nullptr;
            if (iniGetString(file, name, key, &value) != 1 || value == nullptr)
                fail(std::string("iniGetString misses [") + name + "] " + key);
            // Without uniqueNames a lookup by key may answer with the value of another item with
            // an equal key, so the two values may differ.
            if (file->uniqueNames != 0 && std::strcmp(value, byIndex) != 0)
                fail(std::string("iniGetString and iniGetValueByIndex differ for ") + key);
            const char *decoded = nullptr;
            if (iniGetDecodedString(file, name, key, &decoded) != 1 || decoded == nullptr)
                fail(std::string("iniGetDecodedString misses ") + key);
            // Escapes can only shrink a value: "\x41" is four characters and decodes to one.
            if (std::strlen(decoded) > std::strlen(value)) fail("decoding made a value longer");
            // A marker no boolean result can equal, so a write without a result of 1 shows up
            // below.
            int32_t flag = -7;
            const int boolean = iniGetBoolean(file, name, key, &flag);
            if (boolean != 0 && boolean != 1 && boolean != INI_ERR_NOT_BOOLEAN) fail("iniGetBoolean result");
            if (boolean == 1 && flag != 0 && flag != 1) fail("iniGetBoolean value");
            if (boolean != 1 && flag != -7) fail("iniGetBoolean changed its output without a value");
            uint32_t number = 7;
            const int integer = iniGetInteger(file, name, key, &number);
            if (integer != 0 && integer != 1 && integer != INI_ERR_NOT_NUMBER) fail("iniGetInteger result");
            // The 7 is only a marker when there was no number; a value that really is 7 comes with
            // a result of 1.
            if (integer != 1 && number != 7) fail("iniGetInteger changed its output without a value");
        }
    }
    // The extra name may or may not exist, so the answers are ignored; the calls only have to run
    // without harm.
    const char *value = nullptr;
    iniGetString(file, extraName.c_str(), extraName.c_str(), &value);
    iniGetDecodedString(file, extraName.c_str(), extraName.c_str(), &value);
    int32_t flag = 0;
    iniGetBoolean(file, extraName.c_str(), extraName.c_str(), &flag);
    uint32_t number = 0;
    iniGetInteger(file, extraName.c_str(), extraName.c_str(), &number);
    iniItemCount(file, extraName.c_str());
    iniItemAt(file, extraName.c_str(), 1);
    iniFindSectionIndex(file, extraName.c_str());
}

std::string describe(const IniFile *file) { return qxtest::dumpDocument(file, qxtest::LineNumbers::hidden); }

std::string describeNames(const IniFile *file, EqualNames equalNames, bool withQuotes, HeaderlessSection headerless) {
    // Upper-cases names when the document ignores case, so "Key" and "KEY" both show as "KEY" and
    // a changed spelling makes no difference.
    const auto form = [file](std::string name) {
        if (file->caseSensitive == 0)
            for (char &c : name) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        return name;
    };
    // Sorts each run of entries whose names (first) are equal by their text
    // (second), when the list's order leaves equal names unspecified.
    const auto sortRuns = [equalNames](std::vector<std::pair<std::string, std::string>> &entries, bool sorted) {
        // In this mode the order of an unsorted list is part of the document and must stay
        // visible.
        if (equalNames == EqualNames::anyOrderInSortedLists && !sorted) return;
        for (std::size_t start = 0; start < entries.size();) {
            std::size_t end = start + 1;
            while (end < entries.size() && entries[end].first == entries[start].first) ++end;
            // Names are equal within a run, so the text decides. A=2, A=1, B=3 becomes A=1, A=2,
            // B=3, while in A=2, B=3, A=1 the runs have length one and nothing moves.
            std::sort(entries.begin() + static_cast<std::ptrdiff_t>(start),
                      entries.begin() + static_cast<std::ptrdiff_t>(end));
            start = end;
        }
    };
    const auto isHeaderless = [file](const IniSection *section) {
        // All three signs are needed: a section named "(null)" with a line number of 0 or more is
        // an ordinary one.
        return (file->parseFlags & INI_PARSE_COLON) != 0 && section->line < 0 &&
               std::strcmp(section->name, "(null)") == 0;
    };
    std::vector<std::pair<std::string, std::string>> sections;
    std::string first;  // the headerless section as a save writes it
    for (int s = 1; s <= iniListCount(file->sections); ++s) {
        const IniSection *section = at<IniSection>(file->sections, s);
        const bool moved = headerless == HeaderlessSection::asSaved && isHeaderless(section);
        // With no keys and no header, a save has nothing to write for it.
        if (moved && iniListCount(section->items) == 0) continue;
        std::vector<std::pair<std::string, std::string>> items;
        for (int i = 1; i <= iniListCount(section->items); ++i) {
            const IniItem *item = at<IniItem>(section->items, i);
            std::string text = form(item->key) + "=" + item->value;
            if (withQuotes) text += " q" + std::to_string(item->quote);
            items.emplace_back(form(item->key), text + "\n");
        }
        // Items must reach their final order before the section's text is built, because sections
        // of equal names are later sorted by that whole text.
        sortRuns(items, section->sorted != 0);
        std::string text = "[" + form(section->name) + "]\n";
        for (const auto &item : items) text += item.second;
        // A sorted document puts the section back in its sorted place on reading, so it moves to
        // the front only in an unsorted one.
        if (moved && file->sorted == 0)
            first += text;
        else
            sections.emplace_back(form(section->name), text);
    }
    sortRuns(sections, file->sorted != 0);
    std::string out = first;
    for (const auto &section : sections) out += section.second;
    return out;
}

}  // namespace qxfuzz
