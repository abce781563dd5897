// Formatting a document as INI text: section headers, item lines, continuation
// lines for values longer than maxLineLength, blank lines between sections,
// CR LF for every line break. Each line is built in one reused buffer and
// written once; all output goes through output.h.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/alloc.h"
#include "reading/continuation_key.h"
#include "core/format.h"
#include "document/list_internal.h"
#include "document/prefetch.h"
#include "writing/output.h"
#include "qxini/ini.h"
#include "core/text.h"
#include "writing/value_form.h"
#include "writing/writer.h"

namespace {

constexpr std::string_view lineBreak = "\r\n";

// Whether text holds one of the bytes below 64 whose bits are set in mask,
// or (when alsoBracket) a "]"; one pass, one bit test per byte.
bool holdsAny(std::string_view text, std::uint64_t mask, bool alsoBracket = false) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 64 ? ((mask >> byte) & 1) != 0 : alsoBracket && byte == ']') return true;
    }
    return false;
}

constexpr std::uint64_t bit(char c) { return std::uint64_t{1} << static_cast<unsigned char>(c); }
constexpr std::uint64_t lineBreaks = bit('\r') | bit('\n');

bool isTrimmed(std::string_view text) {
    return !text.empty() && !qxini::isSpace(text.front()) && !qxini::isSpace(text.back());
}

// Whether "[name]" reads back as a header of this name: the reader takes the
// name up to the first "]", trimmed, and refuses an empty one.
bool headerCarries(std::string_view name) { return isTrimmed(name) && !holdsAny(name, lineBreaks, true); }

// Whether a key line begun with key reads back with this key: the reader takes
// a line beginning with ";" or "[" for something else, ends the key at the
// first separator and trims it.
bool keyCarries(std::string_view key, bool colonMode) {
    return isTrimmed(key) && key.front() != ';' && key.front() != '[' &&
           !holdsAny(key, lineBreaks | bit('=') | (colonMode ? bit(':') : 0));
}

}  // namespace

// INI_OK, or INI_ERR_WRITE when a write stores fewer bytes than asked. Each LF of text is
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

// Builds the lines of a save one after another in one buffer and hands them
// to the stream in large pieces; the write-fault hook is still asked about
// every line, and when it refuses one the lines before it are written, so
// the stream receives what one write per line would give it. Every entry
// point ends with done(), which hands over what is left.
class LineWriter {
public:
    // A writer without a stream builds every line and hands it to no one: a
    // dry run that finds the first line that cannot be written.
    explicit LineWriter(std::FILE *stream) : stream_(stream) {}
    LineWriter(const LineWriter &) = delete;
    LineWriter &operator=(const LineWriter &) = delete;
    ~LineWriter() { qxini::release(buffer_); }

    int blankLine() { return raw(lineBreak); }

    // Bytes written as they are, without a line break (INI_OK, INI_ERR_NOMEM or INI_ERR_WRITE).
    int raw(std::string_view bytes) {
        const int started = start(bytes.size());
        if (started < 0) return started;
        std::memcpy(buffer_ + used_, bytes.data(), bytes.size());
        used_ += bytes.size();
        return commit();
    }

    // INI_OK, INI_ERR_NOMEM or INI_ERR_WRITE.
    int header(std::string_view name) {
        const int started = start(name.size() + 2);
        if (started < 0) return started;
        put('[');
        putPlain(name);  // headerCarries has refused line breaks
        put(']');
        return finish();
    }

    // The line key, separator, value (enclosed in quote when it is not 0).
    int item(std::string_view key, std::string_view sep, std::string_view value, int quote) {
        const int started = start(key.size() + sep.size() + value.size() + 2);
        if (started < 0) return started;
        putPlain(key);  // keyCarries has refused line breaks
        putPlain(sep);
        putQuoted(value, quote);
        return finish();
    }

    // Room for one continuation line of a key with parts of up to room bytes,
    // taken before the first part, so that no part runs out of memory; false
    // when memory runs out. Then parts are written with part.
    bool startParts(std::string_view key, std::string_view sep, std::size_t room) {
        return reserve(partLineLength(key, sep, room));
    }
    // One continuation line: key, marker, the part number of at least four
    // digits, separator and the part (enclosed in quote when it is not 0).
    // INI_OK or INI_ERR_WRITE.
    int part(std::string_view key, unsigned number, std::string_view sep, std::string_view text, int quote) {
        const int started = start(partLineLength(key, sep, text.size()));
        if (started < 0) return started;
        putPlain(key);
        putPlain(qxini::continuationMarker);
        putNumber(number);
        putPlain(sep);
        putQuoted(text, quote);
        return finish();
    }

    // Hands the lines gathered so far to the stream: INI_OK or INI_ERR_WRITE.
    int done() { return handOver() ? INI_OK : INI_ERR_WRITE; }

private:
    // Lines are handed over once this many bytes have gathered.
    static constexpr std::size_t gatherBytes = 32 * 1024;

    static std::size_t partLineLength(std::string_view key, std::string_view sep, std::size_t room) {
        constexpr std::size_t numberRoom = 20;
        return key.size() + qxini::continuationMarker.size() + numberRoom + sep.size() + room + 2;
    }
    // Room for a line of up to length characters and its line break, after
    // the lines gathered so far; those are handed over first when they leave
    // too little. INI_OK, INI_ERR_NOMEM, or INI_ERR_WRITE when handing over fails.
    int start(std::size_t length) {
        const std::size_t needed = length + lineBreak.size();
        if (needed > capacity_ - used_ && used_ > 0 && !handOver()) return INI_ERR_WRITE;
        lineStart_ = used_;
        return reserve(length) ? INI_OK : INI_ERR_NOMEM;
    }
    // Room for a line of up to length characters after used_ bytes.
    bool reserve(std::size_t length) {
        const std::size_t needed = used_ + length + lineBreak.size();
        if (needed <= capacity_) return true;
        std::size_t capacity = capacity_ == 0 ? 2 * gatherBytes : capacity_;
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
        char *out = buffer_ + used_;
        for (int pad = n; pad < static_cast<int>(qxini::partNumberDigits); ++pad) *out++ = '0';
        while (n > 0) *out++ = digits[--n];
        used_ = static_cast<std::size_t>(out - buffer_);
    }
    // Text that holds no line break: names and values are refused before
    // they get here when they hold one.
    void putPlain(std::string_view text) {
        std::memcpy(buffer_ + used_, text.data(), text.size());
        used_ += text.size();
    }
    void putQuoted(std::string_view text, int quote) {
        if (quote != 0) put(static_cast<char>(quote));
        putPlain(text);
        if (quote != 0) put(static_cast<char>(quote));
    }
    int finish() {
        put('\r');
        put('\n');
        return commit();
    }
    // Keeps the line just built when the hook allows its write; else drops
    // it, hands over the lines before it and returns INI_ERR_WRITE.
    int commit() {
        if (stream_ != nullptr && qxini::writeRefused()) {
            used_ = lineStart_;
            handOver();
            return INI_ERR_WRITE;
        }
        if (used_ >= gatherBytes && !handOver()) return INI_ERR_WRITE;
        return INI_OK;
    }
    bool handOver() {
        const std::size_t length = used_;
        used_ = 0;
        lineStart_ = 0;
        return length == 0 || stream_ == nullptr || qxini::writeGathered(stream_, buffer_, length);
    }

    std::FILE *stream_;
    char *buffer_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;       // bytes gathered, not yet handed over
    std::size_t lineStart_ = 0;  // where the line being built begins
};

// Chooses the layout of an item: on one line, or the part lengths in parts.
// INI_ERR_LINE_LENGTH when maxLineLength leaves no room for parts that read back as the
// value, INI_ERR_NOMEM. A key that the reader would take for a continuation part is
// written as a continuation of its own: always when its part number is 1 (it
// would start a run), and after an item written in parts (it would be joined
// to that run).
int chooseLayout(std::string_view key, std::string_view value, std::size_t full, int quote, int maxLineLength,
                 int splitChar, uint32_t parseFlags, bool afterParts, bool *continued, qxini::PartLengths &parts) {
    *continued = false;
    const qxini::ContinuationKey asPart =
        qxini::mayBeContinuationKey(key) ? qxini::parseContinuationKey(key) : qxini::ContinuationKey();
    const bool keyNeedsParts = asPart.valid && (asPart.part == 1 || afterParts);
    const bool unlimited = maxLineLength < 0;
    if (!keyNeedsParts && (unlimited || full <= static_cast<std::size_t>(maxLineLength))) return INI_OK;
    // Without a limit the whole value is one part, unless it must be cut to
    // read back whole.
    long long room = static_cast<long long>(value.size()) + 1;
    if (!unlimited) {
        room = static_cast<long long>(maxLineLength) - static_cast<long long>(key.size()) -
               static_cast<long long>(qxini::continuationOverhead) - (quote != 0 ? 2 : 0);
    }
    if (room <= 0) return INI_ERR_LINE_LENGTH;
    *continued = true;
    return qxini::cutParts(value, static_cast<std::size_t>(room), splitChar, quote, parseFlags, parts);
}

// Whether a key line begun with key reads back with this key (see keyCarries);
// with INI_PARSE_HASH_COMMENTS a key beginning with "#" would make a comment.
bool keyCarriesUnder(std::string_view key, uint32_t parseFlags) {
    return keyCarries(key, (parseFlags & INI_PARSE_COLON) != 0) &&
           ((parseFlags & INI_PARSE_HASH_COMMENTS) == 0 || key.front() != '#');
}

// iniWriteItem, told whether the item before it in its section was written
// in parts and the reading options its text must read back under; *inParts
// tells whether this one was.
int writeItem(LineWriter &out, const IniItem *item, int maxLineLength, int splitChar, uint32_t writeFlags,
              uint32_t parseFlags, bool afterParts, bool *inParts) {
    *inParts = false;
    const std::string_view sep = (writeFlags & INI_WRITE_SPACED) != 0 ? qxini::spacedSeparator : qxini::plainSeparator;
    const std::string_view key = item->key != nullptr ? item->key : "";
    if (!keyCarriesUnder(key, parseFlags)) return INI_ERR_EMPTY_NAME;
    const std::string_view value = item->value != nullptr ? item->value : "";
    const int quote = qxini::valueQuote(value, item->quote, parseFlags);
    if (quote < 0) return quote;
    const std::size_t full = key.size() + sep.size() + value.size() + (quote != 0 ? 2 : 0);
    bool continued = false;
    qxini::PartLengths parts;
    const int chosen =
        chooseLayout(key, value, full, quote, maxLineLength, splitChar, parseFlags, afterParts, &continued, parts);
    if (chosen < 0) return chosen;
    if (!continued) return out.item(key, sep, value, quote);

    std::size_t longest = 0;
    for (std::size_t n : parts) longest = std::max(longest, n);
    if (!out.startParts(key, sep, longest)) return INI_ERR_NOMEM;
    std::string_view rest = value;
    unsigned part = 1;
    for (std::size_t n : parts) {
        const int result = out.part(key, part++, sep, qxini::head(rest, n), quote);
        if (result < 0) return result;
        rest = qxini::tail(rest, n);
    }
    *inParts = true;
    return INI_OK;
}

// The section writing, with or without its header line.
int writeSection(LineWriter &out, const IniSection *section, int maxLineLength, int splitChar, uint32_t writeFlags,
                 uint32_t parseFlags, bool withHeader) {
    if (withHeader) {
        const std::string_view name = section->name != nullptr ? section->name : "";
        if (!headerCarries(name)) return INI_ERR_EMPTY_NAME;
        const int result = out.header(name);
        if (result < 0) return result;
    }
    bool afterParts = false;
    const int count = iniListCount(section->items);
    for (int position = 1; position <= count; ++position) {
        qxini::prefetchItems(section, position, count, qxini::ItemReads::texts);
        const IniItem *item = qxini::itemIn(section, position);
        if (item == nullptr) continue;
        const int result =
            writeItem(out, item, maxLineLength, splitChar, writeFlags, parseFlags, afterParts, &afterParts);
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
    return qxini::beginsWithWideMark(text) || text.starts_with(qxini::utf8ByteOrderMark);
}

}  // namespace

// INI_OK, INI_ERR_NOMEM (no line buffer), INI_ERR_LINE_LENGTH (maxLineLength leaves no room for parts that
// read back as the value), INI_ERR_EMPTY_NAME (a key that no line reads back: empty, with
// blanks at an end, a "=" or a line break, or beginning with ";" or "["; in
// colon mode a ":" too, through iniWriteSections) or the code of a failed
// write; after INI_ERR_LINE_LENGTH and INI_ERR_EMPTY_NAME nothing of the item is written. A maxLineLength below
// -1 means no limit, as -1 does.
extern "C" int iniWriteItem(IniItem *item, FILE *stream, int maxLineLength, int splitChar, uint32_t writeFlags) {
    if (item == nullptr || stream == nullptr) return INI_ERR_INVALID;
    LineWriter out(stream);
    bool inParts = false;
    const int result = writeItem(out, item, maxLineLength, splitChar, writeFlags, INI_PARSE_DEFAULT, false, &inParts);
    const int handed = out.done();
    return result < 0 ? result : handed;
}

// INI_OK, INI_ERR_NOMEM (no header buffer), INI_ERR_EMPTY_NAME (a name that no header reads back: empty, with
// blanks at an end, a "]" or a line break) or the first failing item's code.
// A section "(null)" that was not read from a header holds the keys read
// before any header, and has no header line.
extern "C" int iniWriteSection(IniSection *section, FILE *stream, int maxLineLength, int splitChar,
                               uint32_t writeFlags) {
    if (section == nullptr || stream == nullptr) return INI_ERR_INVALID;
    LineWriter out(stream);
    const int result = writeSection(out, section, maxLineLength, splitChar, writeFlags, INI_PARSE_DEFAULT,
                                    !qxini::isNoHeaderSection(section));
    const int handed = out.done();
    return result < 0 ? result : handed;
}

namespace {

int writeSections(LineWriter &out, const IniFile *file) {
    const bool compact = (file->writeFlags & INI_WRITE_COMPACT) != 0;
    const bool colonMode = (file->parseFlags & INI_PARSE_COLON) != 0;
    const int count = iniListCount(file->sections);
    const auto headerless = [colonMode](const IniSection *section) {
        return colonMode && qxini::isNoHeaderSection(section);
    };
    const IniSection *previous = nullptr;
    // Pass 0 writes the sections without a header, pass 1 all others.
    for (int pass = 0; pass < 2; ++pass) {
        for (int position = 1; position <= count; ++position) {
            qxini::prefetchSections(file, position, count, qxini::ItemReads::texts);
            const IniSection *section = qxini::sectionIn(file, position);
            if (section == nullptr || headerless(section) != (pass == 0)) continue;
            int result = INI_OK;
            // iniSaveFile writes the mark itself when INI_WRITE_BOM asks for it.
            if (previous == nullptr && pass == 0 && (file->writeFlags & INI_WRITE_BOM) == 0 &&
                beginsLikeByteOrderMark(section))
                result = out.raw(qxini::utf8ByteOrderMark);
            if (result == INI_OK && compact && section->line < 0 && previous != nullptr && previous->line >= 0)
                result = out.blankLine();
            if (result == INI_OK)
                result = writeSection(out, section, file->maxLineLength, file->splitChar, file->writeFlags,
                                      file->parseFlags, pass == 1);
            if (result == INI_OK && (!compact || (section->line < 0 && pass == 1))) result = out.blankLine();
            if (result < 0) return result;
            previous = section;
        }
    }
    return INI_OK;
}

}  // namespace

// INI_OK or the first failing write's code. The keys read before any header (colon
// mode) come first, without a header line, as the reader expects them; the
// other sections follow in list order. By default a blank line follows every
// section; with INI_WRITE_COMPACT only sections made in memory (line -1) are
// set off by blank lines.
extern "C" int iniWriteSections(IniFile *file, FILE *stream) {
    if (file == nullptr || stream == nullptr) return INI_ERR_INVALID;
    if (file->sections == nullptr) return INI_OK;
    LineWriter out(stream);
    const int result = writeSections(out, file);
    const int handed = out.done();
    return result < 0 ? result : handed;
}

// The dry run of iniWriteSections: 0, or the code of the first line that
// cannot be written (INI_ERR_LINE_LENGTH, INI_ERR_EMPTY_NAME, INI_ERR_NOMEM).
int qxini::checkSections(const IniFile *file) {
    if (file->sections == nullptr) return INI_OK;
    LineWriter out(nullptr);
    return writeSections(out, file);
}
