// Formatting a document as INI text: section headers, item lines, continuation
// lines for values longer than maxLineLength, blank lines between sections,
// CR LF for every line break. All output goes through output.h.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "alloc.h"
#include "output.h"
#include "qxini/ini.h"

namespace {

constexpr std::string_view nullSectionName = "(null)";
// " Line", four digits and " = ": what a continuation line adds to the key.
constexpr long long continuationOverhead = 12;

bool isNullSection(const IniSection *section) {
    return section->name != nullptr && section->name == nullSectionName;
}

int writeBlankLine(std::FILE *stream) {
    const int result = iniWriteText(stream, "");
    return result < 0 ? result : iniWriteText(stream, "\n");
}

int writeLine(std::FILE *stream, const char *line) {
    const int result = iniWriteText(stream, line);
    return result < 0 ? result : iniWriteText(stream, "\n");
}

int decimalDigits(std::size_t number) {
    int digits = 1;
    while (number >= 10) {
        number /= 10;
        ++digits;
    }
    return digits;
}

// Length of the next part of rest: all of it when shorter than room, else
// room characters, or up to and including the last splitChar among them.
std::size_t partLength(std::string_view rest, std::size_t room, int splitChar) {
    if (rest.size() < room) return rest.size();
    if (splitChar != 0) {
        for (std::size_t i = room; i > 0; --i)
            if (static_cast<signed char>(rest[i - 1]) == splitChar) return i;
    }
    return room;
}

}  // namespace

// 0, or INI_ERR_WRITE when a write stores fewer bytes than asked. Each LF of text is
// written as CR LF; none writes nothing.
extern "C" int iniWriteText(FILE *stream, const char *text) {
    if (stream == nullptr) return INI_ERR_INVALID;
    if (text == nullptr) return INI_OK;
    std::string_view rest(text);
    while (!rest.empty()) {
        const std::size_t lineFeed = rest.find('\n');
        const std::size_t length = lineFeed == std::string_view::npos ? rest.size() : lineFeed;
        if (length > 0 && !qxini::writeBytes(stream, rest.data(), length)) return INI_ERR_WRITE;
        if (lineFeed == std::string_view::npos) break;
        if (!qxini::writeBytes(stream, "\r\n", 2)) return INI_ERR_WRITE;
        rest.remove_prefix(lineFeed + 1);
    }
    return INI_OK;
}

// 0, INI_ERR_NOMEM (no line buffer), INI_ERR_LINE_LENGTH (maxLineLength leaves
// no room for a part; nothing of the item written) or the code of a failed
// write. A maxLineLength below -1 means no limit, as -1 does.
extern "C" int iniWriteItem(IniItem *item, FILE *stream, int maxLineLength, int splitChar,
                            uint32_t writeFlags) {
    if (item == nullptr || stream == nullptr) return INI_ERR_INVALID;
    const char *sep = (writeFlags & INI_WRITE_SPACED) != 0 ? " = " : "=";
    const std::string_view key = item->key != nullptr ? item->key : "";
    const std::string_view value = item->value != nullptr ? item->value : "";
    const int quote = item->quote;
    const std::size_t full = key.size() + std::strlen(sep) + value.size() + (quote != 0 ? 2 : 0);
    const std::size_t limit = maxLineLength < 0 ? full : static_cast<std::size_t>(maxLineLength);
    // Beyond part 9999 the part number simply takes more digits; the buffer
    // has room for them, as a value cannot have more parts than characters.
    const int extraDigits = decimalDigits(value.size()) > 4 ? decimalDigits(value.size()) - 4 : 0;
    const std::size_t size = limit + 1 + static_cast<std::size_t>(extraDigits);
    qxini::Owned<char> line(static_cast<char *>(qxini::allocate(size)));
    if (!line) return INI_ERR_NOMEM;

    const int keyLength = static_cast<int>(key.size());
    if (full <= limit) {
        if (quote != 0)
            std::snprintf(line.get(), size, "%s%s%c%s%c", key.data(), sep, quote, value.data(), quote);
        else
            std::snprintf(line.get(), size, "%s%s%s", key.data(), sep, value.data());
        return writeLine(stream, line.get());
    }

    const long long room = static_cast<long long>(limit) - keyLength - continuationOverhead -
                           (quote != 0 ? 2 : 0);
    if (room <= 0) return INI_ERR_LINE_LENGTH;
    std::string_view rest = value;
    int part = 1;
    do {
        const std::size_t n = partLength(rest, static_cast<std::size_t>(room), splitChar);
        const int count = static_cast<int>(n);
        if (quote != 0)
            std::snprintf(line.get(), size, "%s%s%04d%s%c%.*s%c", key.data(), " Line", part, sep,
                          quote, count, rest.data(), quote);
        else
            std::snprintf(line.get(), size, "%s%s%04d%s%.*s", key.data(), " Line", part, sep,
                          count, rest.data());
        const int result = writeLine(stream, line.get());
        if (result < 0) return result;
        rest.remove_prefix(n);
        ++part;
    } while (!rest.empty());
    return INI_OK;
}

// 0, INI_ERR_NOMEM (no header buffer) or the first failing item's code. The section
// "(null)", which holds keys read before any header, has no header line.
extern "C" int iniWriteSection(IniSection *section, FILE *stream, int maxLineLength,
                               int splitChar, uint32_t writeFlags) {
    if (section == nullptr || stream == nullptr) return INI_ERR_INVALID;
    if (!isNullSection(section)) {
        const char *name = section->name != nullptr ? section->name : "";
        const std::size_t size = std::strlen(name) + 3;
        qxini::Owned<char> header(static_cast<char *>(qxini::allocate(size)));
        if (!header) return INI_ERR_NOMEM;
        std::snprintf(header.get(), size, "%c%s%c", '[', name, ']');
        const int result = writeLine(stream, header.get());
        if (result < 0) return result;
    }
    const int count = iniListCount(section->items);
    for (int position = 1; position <= count; ++position) {
        IniItem *item = nullptr;
        iniListGet(section->items, position, &item);
        if (item == nullptr) continue;
        const int result = iniWriteItem(item, stream, maxLineLength, splitChar, writeFlags);
        if (result < 0) return result;
    }
    return INI_OK;
}

// 0 or the first failing write's code. By default a blank line follows every
// section; with INI_WRITE_COMPACT only sections made in memory (line -1) are
// set off by blank lines.
extern "C" int iniWriteSections(IniFile *file, FILE *stream) {
    if (file == nullptr || stream == nullptr) return INI_ERR_INVALID;
    if (file->sections == nullptr) return INI_OK;
    const bool compact = (file->writeFlags & INI_WRITE_COMPACT) != 0;
    const IniSection *previous = nullptr;
    const int count = iniListCount(file->sections);
    for (int position = 1; position <= count; ++position) {
        IniSection *section = nullptr;
        iniListGet(file->sections, position, &section);
        if (section == nullptr) continue;
        int result = INI_OK;
        if (compact && section->line < 0 && previous != nullptr && previous->line >= 0)
            result = writeBlankLine(stream);
        if (result == INI_OK)
            result = iniWriteSection(section, stream, file->maxLineLength, file->splitChar,
                                     file->writeFlags);
        if (result == INI_OK && (!compact || (section->line < 0 && !isNullSection(section))))
            result = writeBlankLine(stream);
        if (result < 0) return result;
        previous = section;
    }
    return INI_OK;
}
