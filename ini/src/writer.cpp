// Formatting a document as INI text: section headers, item lines, continuation
// lines for values longer than maxLineLength, blank lines between sections,
// CR LF for every line break. All output goes through output.h.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "alloc.h"
#include "continuation_key.h"
#include "output.h"
#include "qxini/ini.h"
#include "text.h"

namespace {

constexpr std::string_view nullSectionName = "(null)";
// " Line", four digits and " = ": what a continuation line adds to the key.
constexpr long long continuationOverhead = 12;
constexpr char byteOrderMark[] = "\xEF\xBB\xBF";

// The section that the reader makes for keys before any header: named
// "(null)" and not read from a header line.
bool isNullSection(const IniSection *section) {
    return section->name != nullptr && section->name == nullSectionName && section->line < 0;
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

bool hasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

bool isTrimmed(std::string_view text) {
    return !text.empty() && !qxini::isSpace(text.front()) && !qxini::isSpace(text.back());
}

// Whether "[name]" reads back as a header of this name: the reader takes the
// name up to the first "]", trimmed, and refuses an empty one.
bool headerCarries(std::string_view name) {
    return isTrimmed(name) && name.find(']') == std::string_view::npos && !hasLineBreak(name);
}

// Whether a key line begun with key reads back with this key: the reader takes
// a line beginning with ";" or "[" for something else, ends the key at the
// first separator and trims it.
bool keyCarries(std::string_view key, bool colonMode) {
    return isTrimmed(key) && key.front() != ';' && key.front() != '[' && !hasLineBreak(key) &&
           key.find_first_of(colonMode ? "=:" : "=") == std::string_view::npos;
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

namespace {

// Whether a part of an unquoted value, cut at length n of rest, reads back as
// exactly those bytes: the reader trims white space from both ends of every
// value and strips one enclosing pair of quotes, and rest never begins with
// white space (the value is trimmed, and no earlier cut leaves it there).
bool readsBackWhole(std::string_view rest, std::size_t n) {
    if (n < rest.size() && (qxini::isSpace(rest[n - 1]) || qxini::isSpace(rest[n]))) return false;
    const char first = rest[0];
    return n < 2 || first != rest[n - 1] || (first != '"' && first != '\'');
}

// Length of the next part of rest: all of it when shorter than room, else
// room characters, or up to and including the last splitChar among them.
// Parts of unquoted values take the longest such cut that reads back whole
// instead; 0 when there is none within room.
std::size_t partLength(std::string_view rest, std::size_t room, int splitChar, bool quoted) {
    if (rest.empty()) return 0;
    const auto fits = [&](std::size_t n) { return quoted || readsBackWhole(rest, n); };
    if (rest.size() < room && fits(rest.size())) return rest.size();
    const std::size_t longest = std::min(room, rest.size());
    if (splitChar != 0) {
        for (std::size_t n = longest; n > 0; --n)
            if (static_cast<signed char>(rest[n - 1]) == splitChar && fits(n)) return n;
    }
    for (std::size_t n = longest; n > 0; --n)
        if (fits(n)) return n;
    return 0;
}

// How one item is laid out: on one line, or as parts of at most room bytes.
struct ItemLayout {
    bool continued = false;
    std::size_t room = 0;
    std::size_t parts = 1;
};

// Chooses the layout of an item, or returns -2 when maxLineLength leaves no
// room for parts that read back as the value. A key that the reader would take
// for a continuation part is written as a continuation of its own: always when
// its part number is 1 (it would start a run), and after an item written in
// parts (it would be joined to that run).
int chooseLayout(std::string_view key, std::string_view value, std::size_t full, int quote,
                 int maxLineLength, int splitChar, bool afterParts, ItemLayout *layout) {
    const qxini::ContinuationKey asPart = qxini::parseContinuationKey(key);
    const bool keyNeedsParts = asPart.valid && (asPart.part == 1 || afterParts);
    const bool unlimited = maxLineLength < 0;
    if (!keyNeedsParts && (unlimited || full <= static_cast<std::size_t>(maxLineLength))) return INI_OK;
    // Without a limit the whole value is one part, unless it must be cut to
    // read back whole.
    long long room = static_cast<long long>(value.size()) + 1;
    if (!unlimited) {
        room = static_cast<long long>(maxLineLength) - static_cast<long long>(key.size()) -
               continuationOverhead - (quote != 0 ? 2 : 0);
    }
    if (room <= 0) return INI_ERR_LINE_LENGTH;
    layout->continued = true;
    layout->room = static_cast<std::size_t>(room);
    layout->parts = 0;
    std::string_view rest = value;
    do {
        const std::size_t n = partLength(rest, layout->room, splitChar, quote != 0);
        if (n == 0 && !rest.empty()) return INI_ERR_LINE_LENGTH;
        rest.remove_prefix(n);
        ++layout->parts;
    } while (!rest.empty());
    return INI_OK;
}

// iniWriteItem, told whether the item before it in its section was written
// in parts and whether the document is read in colon mode; *inParts tells
// whether this one was.
int writeItem(const IniItem *item, std::FILE *stream, int maxLineLength, int splitChar,
              uint32_t writeFlags, bool colonMode, bool afterParts, bool *inParts) {
    *inParts = false;
    const char *sep = (writeFlags & INI_WRITE_SPACED) != 0 ? " = " : "=";
    const std::string_view key = item->key != nullptr ? item->key : "";
    if (!keyCarries(key, colonMode)) return INI_ERR_EMPTY_NAME;
    const std::string_view value = item->value != nullptr ? item->value : "";
    const int quote = item->quote;
    const std::size_t full = key.size() + std::strlen(sep) + value.size() + (quote != 0 ? 2 : 0);
    ItemLayout layout;
    const int chosen =
        chooseLayout(key, value, full, quote, maxLineLength, splitChar, afterParts, &layout);
    if (chosen < 0) return chosen;

    // Beyond part 9999 the part number simply takes more digits.
    const int digits = std::max(4, decimalDigits(layout.parts));
    const std::size_t size =
        layout.continued
            ? key.size() + 5 + static_cast<std::size_t>(digits) + std::strlen(sep) +
                  std::min(layout.room, value.size()) + 2 + 1
            : full + 1;
    qxini::Owned<char> line(static_cast<char *>(qxini::allocate(size)));
    if (!line) return INI_ERR_NOMEM;

    if (!layout.continued) {
        if (quote != 0)
            std::snprintf(line.get(), size, "%s%s%c%s%c", key.data(), sep, quote, value.data(), quote);
        else
            std::snprintf(line.get(), size, "%s%s%s", key.data(), sep, value.data());
        return writeLine(stream, line.get());
    }

    std::string_view rest = value;
    int part = 1;
    do {
        const std::size_t n = partLength(rest, layout.room, splitChar, quote != 0);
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
    *inParts = true;
    return INI_OK;
}

// The section writing, with or without its header line.
int writeSection(const IniSection *section, std::FILE *stream, int maxLineLength, int splitChar,
                 uint32_t writeFlags, bool colonMode, bool withHeader) {
    if (withHeader) {
        const char *name = section->name != nullptr ? section->name : "";
        if (!headerCarries(name)) return INI_ERR_EMPTY_NAME;
        const std::size_t size = std::strlen(name) + 3;
        qxini::Owned<char> header(static_cast<char *>(qxini::allocate(size)));
        if (!header) return INI_ERR_NOMEM;
        std::snprintf(header.get(), size, "%c%s%c", '[', name, ']');
        const int result = writeLine(stream, header.get());
        if (result < 0) return result;
    }
    bool afterParts = false;
    const int count = iniListCount(section->items);
    for (int position = 1; position <= count; ++position) {
        IniItem *item = nullptr;
        iniListGet(section->items, position, &item);
        if (item == nullptr) continue;
        const int result = writeItem(item, stream, maxLineLength, splitChar, writeFlags, colonMode,
                                     afterParts, &afterParts);
        if (result < 0) return result;
    }
    return INI_OK;
}

// Whether the text of a document whose first section is written without a
// header would begin with bytes that the reader takes for a byte-order mark
// (a key of the keys before any header may begin with them).
bool beginsLikeByteOrderMark(const IniSection *first) {
    const char *key = nullptr;
    IniItem *item = nullptr;
    iniListGet(first->items, 1, &item);
    if (iniListCount(first->items) > 0 && item != nullptr) key = item->key;
    if (key == nullptr) return false;
    const std::string_view text(key);
    return text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF") ||
           text.starts_with("\xEF\xBB\xBF");
}

}  // namespace

// 0, -12 (no line buffer), -2 (maxLineLength leaves no room for parts that
// read back as the value), -6 (a key that no line reads back: empty, with
// blanks at an end, a "=" or a line break, or beginning with ";" or "["; in
// colon mode a ":" too, through iniWriteSections) or the code of a failed
// write; after -2 and -6 nothing of the item is written. A maxLineLength below
// -1 means no limit, as -1 does.
extern "C" int iniWriteItem(IniItem *item, FILE *stream, int maxLineLength, int splitChar,
                            uint32_t writeFlags) {
    if (item == nullptr || stream == nullptr) return INI_ERR_INVALID;
    bool inParts = false;
    return writeItem(item, stream, maxLineLength, splitChar, writeFlags, false, false, &inParts);
}

// 0, -12 (no header buffer), -6 (a name that no header reads back: empty, with
// blanks at an end, a "]" or a line break) or the first failing item's code.
// A section "(null)" that was not read from a header holds the keys read
// before any header, and has no header line.
extern "C" int iniWriteSection(IniSection *section, FILE *stream, int maxLineLength,
                               int splitChar, uint32_t writeFlags) {
    if (section == nullptr || stream == nullptr) return INI_ERR_INVALID;
    return writeSection(section, stream, maxLineLength, splitChar, writeFlags, false,
                        !isNullSection(section));
}

// 0 or the first failing write's code. The keys read before any header (colon
// mode) come first, without a header line, as the reader expects them; the
// other sections follow in list order. By default a blank line follows every
// section; with INI_WRITE_COMPACT only sections made in memory (line -1) are
// set off by blank lines.
extern "C" int iniWriteSections(IniFile *file, FILE *stream) {
    if (file == nullptr || stream == nullptr) return INI_ERR_INVALID;
    if (file->sections == nullptr) return INI_OK;
    const bool compact = (file->writeFlags & INI_WRITE_COMPACT) != 0;
    const bool colonMode = (file->parseFlags & INI_PARSE_COLON) != 0;
    const int count = iniListCount(file->sections);
    const auto headerless = [colonMode](const IniSection *section) {
        return colonMode && isNullSection(section);
    };
    const IniSection *previous = nullptr;
    // Pass 0 writes the sections without a header, pass 1 all others.
    for (int pass = 0; pass < 2; ++pass) {
        for (int position = 1; position <= count; ++position) {
            IniSection *section = nullptr;
            iniListGet(file->sections, position, &section);
            if (section == nullptr || headerless(section) != (pass == 0)) continue;
            int result = INI_OK;
            // iniSaveFile writes the mark itself when INI_WRITE_BOM asks for it.
            if (previous == nullptr && pass == 0 && (file->writeFlags & INI_WRITE_BOM) == 0 &&
                beginsLikeByteOrderMark(section))
                result = iniWriteText(stream, byteOrderMark);
            if (result == INI_OK && compact && section->line < 0 && previous != nullptr &&
                previous->line >= 0)
                result = writeBlankLine(stream);
            if (result == INI_OK)
                result = writeSection(section, stream, file->maxLineLength, file->splitChar,
                                      file->writeFlags, colonMode, pass == 1);
            if (result == INI_OK && (!compact || (section->line < 0 && pass == 1)))
                result = writeBlankLine(stream);
            if (result < 0) return result;
            previous = section;
        }
    }
    return INI_OK;
}
