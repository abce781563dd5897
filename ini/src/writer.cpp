// Formatting a document as INI text: section headers, item lines, continuation
// lines for values longer than maxLineLength, blank lines between sections,
// CR LF for every line break. Each line is built in one reused buffer and
// written once; all output goes through output.h.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "alloc.h"
#include "list_internal.h"
#include "output.h"
#include "qxini/ini.h"

namespace {

constexpr std::string_view nullSectionName = "(null)";
constexpr std::string_view lineBreak = "\r\n";
constexpr std::string_view partMarker = " Line";
// " Line", four digits and " = ": what a continuation line adds to the key.
constexpr long long continuationOverhead = 12;

bool isNullSection(const IniSection *section) {
    return section->name != nullptr && section->name == nullSectionName;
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

// Builds each line of a save in one buffer, reused from line to line, and
// writes it with its CR LF in one write; an LF inside a name or value is
// written as CR LF, as iniWriteText writes it.
class LineWriter {
public:
    explicit LineWriter(std::FILE *stream) : stream_(stream) {}
    LineWriter(const LineWriter &) = delete;
    LineWriter &operator=(const LineWriter &) = delete;
    ~LineWriter() { qxini::release(buffer_); }

    int blankLine() { return write(lineBreak.data(), lineBreak.size()); }

    // 0, -12 or -28.
    int header(std::string_view name) {
        if (!start(name.size() + 2)) return INI_ERR_NOMEM;
        put('[');
        putText(name);
        put(']');
        return finish();
    }

    // The line key, separator, value (enclosed in quote when it is not 0).
    int item(std::string_view key, std::string_view sep, std::string_view value, int quote) {
        if (!start(key.size() + sep.size() + value.size() + 2)) return INI_ERR_NOMEM;
        putText(key);
        putText(sep);
        putQuoted(value, quote);
        return finish();
    }

    // The continuation lines of a value: key, " Line", the part number of at
    // least four digits, separator and each part of at most room characters
    // (enclosed in quote when it is not 0). The start of the line is built
    // once; each line then only gets its number and its part.
    int parts(std::string_view key, std::string_view sep, std::string_view value, int quote,
              std::size_t room, int splitChar) {
        constexpr std::size_t numberRoom = 20;
        if (!start(key.size() + partMarker.size() + numberRoom + sep.size() + room + 2)) return INI_ERR_NOMEM;
        putText(key);
        putText(partMarker);
        const std::size_t numberAt = used_;
        std::string_view rest = value;
        unsigned number = 1;
        do {
            const std::size_t n = partLength(rest, room, splitChar);
            used_ = numberAt;
            putNumber(number++);
            putText(sep);
            putQuoted(rest.substr(0, n), quote);
            const int result = finish();
            if (result < 0) return result;
            rest.remove_prefix(n);
        } while (!rest.empty());
        return INI_OK;
    }

private:
    // Room for a line of up to length characters before its line breaks
    // are widened; false when memory runs out.
    bool start(std::size_t length) {
        // Every character may be an LF that becomes two, and CR LF follows.
        const std::size_t needed = 2 * length + lineBreak.size();
        used_ = 0;
        if (needed <= capacity_) return true;
        std::size_t capacity = capacity_ == 0 ? 256 : capacity_;
        while (capacity < needed) capacity *= 2;
        void *grown = qxini::reallocate(buffer_, capacity);
        if (grown == nullptr) return false;
        buffer_ = static_cast<char *>(grown);
        capacity_ = capacity;
        return true;
    }
    void put(char c) { buffer_[used_++] = c; }
    // The number in decimal with at least four digits, as "%04d" writes it.
    void putNumber(unsigned number) {
        char digits[12];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number != 0);
        for (int pad = n; pad < 4; ++pad) put('0');
        while (n > 0) put(digits[--n]);
    }
    void putText(std::string_view text) {
        if (text.size() <= 16) {
            // Short pieces (keys, separators, markers) byte by byte.
            for (char c : text) {
                if (c == '\n') put('\r');
                put(c);
            }
            return;
        }
        for (std::size_t lineFeed; (lineFeed = text.find('\n')) != std::string_view::npos;) {
            std::memcpy(buffer_ + used_, text.data(), lineFeed);
            used_ += lineFeed;
            put('\r');
            put('\n');
            text.remove_prefix(lineFeed + 1);
        }
        std::memcpy(buffer_ + used_, text.data(), text.size());
        used_ += text.size();
    }
    void putQuoted(std::string_view text, int quote) {
        if (quote != 0) put(static_cast<char>(quote));
        putText(text);
        if (quote != 0) put(static_cast<char>(quote));
    }
    int finish() {
        put('\r');
        put('\n');
        return write(buffer_, used_);
    }
    int write(const char *bytes, std::size_t length) {
        return qxini::writeBytes(stream_, bytes, length) ? INI_OK : INI_ERR_WRITE;
    }

    std::FILE *stream_;
    char *buffer_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
};

// iniWriteItem with the line writer of the save.
int writeItem(LineWriter &out, const IniItem *item, int maxLineLength, int splitChar,
              uint32_t writeFlags) {
    const std::string_view sep = (writeFlags & INI_WRITE_SPACED) != 0 ? " = " : "=";
    const std::string_view key = item->key != nullptr ? item->key : "";
    const std::string_view value = item->value != nullptr ? item->value : "";
    const int quote = item->quote;
    const std::size_t full = key.size() + sep.size() + value.size() + (quote != 0 ? 2 : 0);
    const std::size_t limit = maxLineLength < 0 ? full : static_cast<std::size_t>(maxLineLength);
    if (full <= limit) return out.item(key, sep, value, quote);

    const long long room = static_cast<long long>(limit) - static_cast<long long>(key.size()) -
                           continuationOverhead - (quote != 0 ? 2 : 0);
    if (room <= 0) return INI_ERR_LINE_LENGTH;
    return out.parts(key, sep, value, quote, static_cast<std::size_t>(room), splitChar);
}

// iniWriteSection with the line writer of the save.
int writeSection(LineWriter &out, const IniSection *section, int maxLineLength, int splitChar,
                 uint32_t writeFlags) {
    if (!isNullSection(section)) {
        const int result = out.header(section->name != nullptr ? section->name : "");
        if (result < 0) return result;
    }
    const int count = iniListCount(section->items);
    for (int position = 1; position <= count; ++position) {
        const IniItem *item = qxini::slotPointer<IniItem>(qxini::listSlot(section->items, position));
        if (item == nullptr) continue;
        const int result = writeItem(out, item, maxLineLength, splitChar, writeFlags);
        if (result < 0) return result;
    }
    return INI_OK;
}

}  // namespace

// 0, or -28 when a write stores fewer bytes than asked. Each LF of text is
// written as CR LF; none writes nothing.
extern "C" int iniWriteText(FILE *stream, const char *text) {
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

// 0, -12 (no line buffer), -2 (maxLineLength leaves no room for a part; nothing
// of the item written) or the code of a failed write. A maxLineLength below -1
// means no limit, as -1 does.
extern "C" int iniWriteItem(IniItem *item, FILE *stream, int maxLineLength, int splitChar,
                            uint32_t writeFlags) {
    LineWriter out(stream);
    return writeItem(out, item, maxLineLength, splitChar, writeFlags);
}

// 0, -12 (no line buffer) or the first failing item's code. The section
// "(null)", which holds keys read before any header, has no header line.
extern "C" int iniWriteSection(IniSection *section, FILE *stream, int maxLineLength,
                               int splitChar, uint32_t writeFlags) {
    LineWriter out(stream);
    return writeSection(out, section, maxLineLength, splitChar, writeFlags);
}

// 0 or the first failing write's code. By default a blank line follows every
// section; with INI_WRITE_COMPACT only sections made in memory (line -1) are
// set off by blank lines.
extern "C" int iniWriteSections(IniFile *file, FILE *stream) {
    if (file->sections == nullptr) return INI_OK;
    LineWriter out(stream);
    const bool compact = (file->writeFlags & INI_WRITE_COMPACT) != 0;
    const IniSection *previous = nullptr;
    const int count = iniListCount(file->sections);
    for (int position = 1; position <= count; ++position) {
        const IniSection *section = qxini::slotPointer<IniSection>(qxini::listSlot(file->sections, position));
        if (section == nullptr) continue;
        int result = INI_OK;
        if (compact && section->line < 0 && previous != nullptr && previous->line >= 0)
            result = out.blankLine();
        if (result == INI_OK)
            result = writeSection(out, section, file->maxLineLength, file->splitChar, file->writeFlags);
        if (result == INI_OK && (!compact || (section->line < 0 && !isNullSection(section))))
            result = out.blankLine();
        if (result < 0) return result;
        previous = section;
    }
    return INI_OK;
}
