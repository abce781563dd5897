// The records of a document (IniFile, IniSection, IniItem): creation with
// their defaults (also of the one-block records the reader makes), destruction
// of everything each one owns, and the two text helpers used on every name and
// value stored (trimming, quote stripping).
#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>

#include "core/alloc.h"
#include "document/edit_log.h"
#include "document/list_internal.h"
#include "document/prefetch.h"
#include "qxini/ini.h"
#include "document/records.h"
#include "document/scratch.h"
#include "core/text.h"

namespace {

constexpr int32_t defaultMaxLineLength = 80;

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
// memory runs out (nothing left allocated). The caller owns it; its name is a
// block of its own.
extern "C" IniSection *iniSectionCreate(const char *name, int sorted) {
    auto block = allocateZeroed<qxini::SectionBlock>();
    if (!block) return nullptr;
    IniSection *section = &block->section;
    section->sorted = sorted;
    section->line = -1;
    if (!qxini::listInit(&block->list)) return nullptr;
    section->items = &block->list;
    section->name = iniTrimCopy(name);
    if (section->name == nullptr) {
        qxini::release(block->list.bytes);
        return nullptr;
    }
    block->nameLength = static_cast<uint32_t>(std::strlen(section->name));
    block.release();
    return section;
}

// Frees every item in list order, the item list, the name and the record.
extern "C" void iniSectionDestroy(IniSection *section) {
    if (section == nullptr) return;
    qxini::SectionBlock *block = qxini::blockOf(section);
    const int count = iniListCount(section->items);
    for (int position = 1; position <= count; ++position) {
        qxini::prefetchItems(section, position, count);
        iniItemDestroy(qxini::itemIn(section, position));
    }
    if (section->items == &block->list)
        qxini::release(block->list.bytes);
    else
        iniListDestroy(section->items);
    qxini::releaseText(block, section->name);
    qxini::releaseRecord(block);
}

// A new item with key and value trimmed and the value's quotes stripped by
// quoteFlags, or none when memory runs out. The caller owns it; key and
// value are blocks of their own, so a caller may free and replace them.
extern "C" IniItem *iniItemCreate(const char *key, const char *value, int quoteFlags) {
    auto block = allocateZeroed<qxini::ItemBlock>();
    if (!block) return nullptr;
    IniItem *item = &block->item;
    item->line = -1;
    qxini::Owned<char> trimmedKey(iniTrimCopy(key));
    if (!trimmedKey) return nullptr;
    item->value = iniTrimCopy(value);
    if (item->value == nullptr) return nullptr;
    item->key = trimmedKey.release();
    iniStripQuotes(item, quoteFlags);
    block.release();
    return item;
}

// Frees key, value and record; none is ignored.
extern "C" void iniItemDestroy(IniItem *item) {
    if (item == nullptr) return;
    qxini::ItemBlock *block = qxini::blockOf(item);
    qxini::releaseText(block, item->key);
    qxini::releaseText(block, item->value);
    qxini::releaseRecord(block);
}

namespace qxini {

void releaseText(const ItemBlock *block, char *text) {
    if (!inBlock(block, text)) release(text);
}

void releaseText(const SectionBlock *block, char *text) {
    if (!inBlock(block, text)) release(text);
}

namespace {

char *place(char *at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    at[text.size()] = '\0';
    return at;
}

}  // namespace

std::string_view unquoted(std::string_view value, int quoteFlags, int32_t *quote) {
    *quote = 0;
    if (value.size() < 2) return value;
    for (char mark : {'"', '\''}) {
        int flag = mark == '"' ? INI_PARSE_DOUBLE_QUOTES : INI_PARSE_SINGLE_QUOTES;
        if ((quoteFlags & flag) != 0 && value.front() == mark && value.back() == mark) {
            *quote = mark;
            return value.substr(1, value.size() - 2);
        }
    }
    return value;
}

IniItem *newParsedItem(RecordChunks &chunks, std::string_view key, std::string_view value, int quoteFlags) {
    int32_t quote = 0;
    value = unquoted(value, quoteFlags, &quote);
    const std::size_t textBytes = key.size() + 1 + value.size() + 1;
    if (textBytes > UINT32_MAX / 2) return nullptr;
    std::uint32_t offset = 0;
    auto *block = static_cast<ItemBlock *>(chunks.carve(sizeof(ItemBlock) + textBytes, &offset));
    if (block == nullptr) return nullptr;
    block->chunkOffset = offset;
    char *text = reinterpret_cast<char *>(block + 1);
    block->textBytes = static_cast<uint32_t>(textBytes);
    IniItem *item = &block->item;
    item->key = place(text, key);
    item->value = place(text + key.size() + 1, value);
    item->line = -1;
    item->quote = quote;
    return item;
}

IniSection *newParsedSection(RecordChunks &chunks, std::string_view name, int sorted) {
    const std::size_t textBytes = name.size() + 1;
    if (textBytes > UINT32_MAX / 2) return nullptr;
    std::uint32_t offset = 0;
    auto *block = static_cast<SectionBlock *>(chunks.carve(sizeof(SectionBlock) + textBytes, &offset));
    if (block == nullptr) return nullptr;
    block->chunkOffset = offset;
    block->keysIndexed = 0;
    block->keysMerged = 0;
    if (!listInit(&block->list)) {
        releaseCarved(block, offset);
        return nullptr;
    }
    block->textBytes = static_cast<uint32_t>(textBytes);
    block->nameLength = static_cast<uint32_t>(name.size());
    IniSection *section = &block->section;
    section->name = place(reinterpret_cast<char *>(block + 1), name);
    section->items = &block->list;
    section->sorted = sorted;
    section->line = -1;
    return section;
}

bool replaceParsedValue(IniItem *item, std::string_view value, int quoteFlags) {
    int32_t quote = 0;
    value = unquoted(value, quoteFlags, &quote);
    ItemBlock *block = blockOf(item);
    const char *end = reinterpret_cast<const char *>(block + 1) + block->textBytes;
    if (inBlock(block, item->value) && static_cast<std::size_t>(end - item->value) > value.size()) {
        place(item->value, value);
    } else {
        char *copy = copyText(value.data(), value.size());
        if (copy == nullptr) return false;
        releaseText(block, item->value);
        item->value = copy;
    }
    item->quote = quote;
    return true;
}

}  // namespace qxini

// A new empty document with the default options, or none when memory runs
// out. The caller owns it and frees it with iniDestroy.
extern "C" IniFile *iniCreate(void) {
    // The library's part of the document lies behind the public fields.
    static_assert(offsetof(qxini::DocumentBlock, file) == 0);
    void *room = qxini::allocate(sizeof(qxini::DocumentBlock));
    if (room == nullptr) return nullptr;
    qxini::Owned<IniFile> file(&(new (room) qxini::DocumentBlock{})->file);
    file->sections = iniListCreate();
    if (file->sections == nullptr) return nullptr;
    file->scratch = iniBufferCreate(qxini::scratchFloor);
    if (file->scratch == nullptr) {
        iniListDestroy(file->sections);
        return nullptr;
    }
    file->current = nullptr;
    file->sorted = 1;
    file->uniqueNames = 1;
    file->caseSensitive = 0;
    file->lastLine = -1;
    file->maxLineLength = defaultMaxLineLength;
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
        qxini::prefetchSections(file, position, count);
        iniSectionDestroy(qxini::sectionIn(file, position));
    }
    iniListDestroy(file->sections);
    iniBufferDestroy(file->scratch);
    qxini::destroyLog(file);
    qxini::release(file);
}
