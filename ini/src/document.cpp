// The records of a document (IniFile, IniSection, IniItem): creation with
// their defaults, destruction of everything each one owns, and the two text
// helpers used on every name and value stored (trimming, quote stripping).
#include <cstring>
#include <string_view>

#include "alloc.h"
#include "list_internal.h"
#include "qxini/ini.h"
#include "text.h"

namespace {

constexpr uint64_t kScratchBytes = 256;
constexpr int32_t kDefaultMaxLineLength = 80;

template <typename T>
qxini::Owned<T> allocateZeroed() {
    qxini::Owned<T> record(static_cast<T *>(qxini::allocate(sizeof(T))));
    if (record) std::memset(record.get(), 0, sizeof(T));
    return record;
}

}  // namespace

// A new copy of text without leading and trailing white space, or none when
// memory runs out (or text is none). The caller owns the copy.
extern "C" char *iniTrimCopy(const char *text) {
    if (text == nullptr) return nullptr;
    std::string_view trimmed = qxini::trim(text);
    return qxini::copyText(trimmed.data(), trimmed.size());
}

// Removes one enclosing pair of double quotes (flag 2) or else single quotes
// (flag 4) from the item's value in place; returns the quote now in `quote`.
extern "C" int iniStripQuotes(IniItem *item, int flags) {
    if (item == nullptr) return 0;
    item->quote = 0;
    if (item->value == nullptr) return 0;
    std::size_t length = std::strlen(item->value);
    if (length < 2) return 0;
    for (char quote : {'"', '\''}) {
        int flag = quote == '"' ? INI_PARSE_DOUBLE_QUOTES : INI_PARSE_SINGLE_QUOTES;
        if ((flags & flag) != 0 && item->value[0] == quote && item->value[length - 1] == quote) {
            std::memmove(item->value, item->value + 1, length - 2);
            item->value[length - 2] = '\0';
            item->quote = quote;
            return quote;
        }
    }
    return 0;
}

// A new section named name (trimmed) with an empty item list, or none when
// memory runs out (nothing left allocated). The caller owns it.
extern "C" IniSection *iniSectionCreate(const char *name, int sorted) {
    auto section = allocateZeroed<IniSection>();
    if (!section) return nullptr;
    section->sorted = sorted;
    section->line = -1;
    section->items = iniListCreate();
    if (section->items == nullptr) return nullptr;
    section->name = iniTrimCopy(name);
    if (section->name == nullptr) {
        iniListDestroy(section->items);
        return nullptr;
    }
    return section.release();
}

// Frees every item in list order, the item list, the name and the record.
extern "C" void iniSectionDestroy(IniSection *section) {
    if (section == nullptr) return;
    const int count = iniListCount(section->items);
    for (int position = 1; position <= count; ++position) {
        iniItemDestroy(qxini::listAt<IniItem>(section->items, position));
    }
    iniListDestroy(section->items);
    qxini::release(section->name);
    qxini::release(section);
}

// A new item with key and value trimmed and the value's quotes stripped by
// quoteFlags, or none when memory runs out. The caller owns it.
extern "C" IniItem *iniItemCreate(const char *key, const char *value, int quoteFlags) {
    auto item = allocateZeroed<IniItem>();
    if (!item) return nullptr;
    item->line = -1;
    qxini::Owned<char> trimmedKey(iniTrimCopy(key));
    if (!trimmedKey) return nullptr;
    item->value = iniTrimCopy(value);
    if (item->value == nullptr) return nullptr;
    item->key = trimmedKey.release();
    iniStripQuotes(item.get(), quoteFlags);
    return item.release();
}

// Frees key, value and record; none is ignored.
extern "C" void iniItemDestroy(IniItem *item) {
    if (item == nullptr) return;
    qxini::release(item->key);
    qxini::release(item->value);
    qxini::release(item);
}

// A new empty document with the default options, or none when memory runs
// out. The caller owns it and frees it with iniDestroy.
extern "C" IniFile *iniCreate(void) {
    auto file = allocateZeroed<IniFile>();
    if (!file) return nullptr;
    file->sections = iniListCreate();
    if (file->sections == nullptr) return nullptr;
    file->scratch = iniBufferCreate(kScratchBytes);
    if (file->scratch == nullptr) {
        iniListDestroy(file->sections);
        return nullptr;
    }
    file->current = nullptr;
    file->sorted = 1;
    file->uniqueNames = 1;
    file->caseSensitive = 0;
    file->lastLine = -1;
    file->maxLineLength = kDefaultMaxLineLength;
    file->splitChar = 0;
    file->writeFlags = INI_WRITE_DEFAULT;
    file->parseFlags = INI_PARSE_DEFAULT;
    file->firstBadLine = -1;
    file->path[0] = '\0';
    file->lastWriteTime = 0;
    return file.release();
}

// Frees every section (with its items), the section list, the scratch buffer
// and the document; none is ignored.
extern "C" void iniDestroy(IniFile *file) {
    if (file == nullptr) return;
    const int count = iniListCount(file->sections);
    for (int position = 1; position <= count; ++position) {
        iniSectionDestroy(qxini::listAt<IniSection>(file->sections, position));
    }
    iniListDestroy(file->sections);
    iniBufferDestroy(file->scratch);
    qxini::release(file);
}
