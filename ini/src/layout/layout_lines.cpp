// Cutting a target's text into lines through the library's line reader, fed
// from memory, and finding where each key and value sits in its line; and
// reading a text held in memory into a document.
#include <cstring>
#include <memory>
#include <new>

#include "reading/classify.h"
#include "core/format.h"
#include "layout/layout.h"
#include "core/text.h"

namespace qxini::layout {
namespace {

// Size of the stack buffer for one read; a longer line arrives in several pieces, which cut()
// joins.
constexpr std::size_t pieceBytes = 4096;

// The reader keeps a pointer to this struct, so it must outlive the reader; both callers declare
// it first, so it is destroyed last. The text is viewed, not copied.
struct MemorySource {
    std::string_view text;
    std::size_t handed = 0;
};

// Hands over the next unread stretch, clamped to the capacity, and advances handed. Once the text
// is used up it reports 0 bytes and still returns 0.
int fillFromMemory(void *source, int capacity, int *bytesRead, char *buffer) {
    auto *memory = static_cast<MemorySource *>(source);
    std::size_t n = memory->text.size() - memory->handed;
    if (capacity >= 0 && n > static_cast<std::size_t>(capacity)) n = static_cast<std::size_t>(capacity);
    std::memcpy(buffer, memory->text.data() + memory->handed, n);
    memory->handed += n;
    *bytesRead = static_cast<int>(n);
    return 0;
}

struct ReaderCloser {
    void operator()(IniLineReader *reader) const { iniLineReaderDestroy(reader); }
};
using Reader = std::unique_ptr<IniLineReader, ReaderCloser>;

// Returns an empty pointer when the reader cannot be created, which callers report as
// INI_ERR_NOMEM.
Reader memoryReader(MemorySource &source) {
    Reader reader(iniLineReaderCreate(nullptr));
    if (reader) {
        reader->source = &source;
        reader->fill = fillFromMemory;
    }
    return reader;
}

bool isBreakByte(char c) { return c == '\r' || c == '\n' || c == '\0'; }

std::size_t markLength(std::string_view text) {
    return text.starts_with(utf8ByteOrderMark) ? utf8ByteOrderMark.size() : 0;
}

// Finds the key and the value in a key line as iniClassifyLine cuts them;
// false when that does not give the key and value the classifier gave.
bool locateKeyAndValue(std::string_view content, bool colonMode, Line &line) {
    std::size_t at = 0;
    while (at < content.size() && isSpace(content[at])) ++at;
    // The first separator wins: "a:b=c" splits at the colon in colon mode, giving key "a", but
    // otherwise at the equals sign, giving key "a:b".
    const std::size_t separator = content.find_first_of(colonMode ? ":=" : "=", at);
    if (separator == std::string_view::npos) return false;
    std::size_t keyEnd = separator;
    while (keyEnd > at && isSpace(content[keyEnd - 1])) --keyEnd;
    std::size_t valueStart = separator + 1;
    // Takes ":=" as one separator. In colon mode "  a := b " gives key range 2 to 3 and value
    // range 7 to 8, ends exclusive.
    if (content[separator] == ':' && valueStart < content.size() && content[valueStart] == '=') ++valueStart;
    while (valueStart < content.size() && isSpace(content[valueStart])) ++valueStart;
    std::size_t valueEnd = content.size();
    while (valueEnd > valueStart && isSpace(content[valueEnd - 1])) --valueEnd;
    line.keyStart = at;
    line.keyEnd = keyEnd;
    line.valueStart = valueStart;
    line.valueEnd = valueEnd;
    // The offsets are relative to the line's content and hold only if they select exactly the text
    // the classifier returned.
    return content.substr(at, keyEnd - at) == view(line.key) &&
           content.substr(valueStart, valueEnd - valueStart) == view(line.value);
}

// Classifies the line's content; false when the key line cannot be located.
bool classify(std::string_view content, uint32_t parseFlags, Line &line) {
    const bool colonMode = (parseFlags & INI_PARSE_COLON) != 0;
    const LineParts parts = classifyLine(colonMode, content, (parseFlags & INI_PARSE_HASH_COMMENTS) != 0);
    int kind = parts.kind;
    // An empty value counts as a key line only when the flags allow it; otherwise the line is
    // invalid.
    if (kind == INI_LINE_EMPTY_VALUE)
        kind = (parseFlags & INI_PARSE_EMPTY_VALUES) != 0 ? INI_LINE_KEY : INI_LINE_INVALID;
    line.kind = kind;
    if (kind == INI_LINE_SECTION) line.name = parts.name;
    if (kind != INI_LINE_KEY) return true;
    line.key = parts.key;
    line.value = parts.value;
    return locateKeyAndValue(content, colonMode, line);
}

// Reads line by line and works each position back from the bytes consumed, then checks it against
// the text. Returns 0 when the whole text is accounted for, 1 when a position cannot be confirmed,
// or a negative reader error.
int cut(std::string_view text, uint32_t parseFlags, Lines &out) {
    out.bomLength = markLength(text);
    MemorySource source{text.substr(out.bomLength)};
    Reader reader = memoryReader(source);
    if (!reader) return INI_ERR_NOMEM;
    // The reader buffers ahead, so its unread bytes are subtracted: a 3-byte mark, 10 bytes handed
    // and 4 available give offset 9.
    const auto consumed = [&] { return out.bomLength + source.handed - static_cast<std::size_t>(reader->available); };
    std::size_t previousEnd = out.bomLength;
    char piece[pieceBytes];
    for (;;) {
        Text content;
        int atEnd = 0;
        int lineEnded = 0;
        while (!atEnd && !lineEnded) {
            const int result = iniReadLine(reader.get(), piece, static_cast<int>(sizeof piece - 1), &atEnd, &lineEnded);
            if (result < 0) return result;
            content += piece;
        }
        const std::size_t end = consumed();
        if (atEnd) {
            if (out.lines.empty())
                out.bodyStart = end;
            else
                out.lines.back().breakEnd = end;
            return end == text.size() ? 0 : 1;
        }
        const bool terminated = end > 0 && isBreakByte(text[end - 1]);
        // These sizes are unsigned, so without this test the subtraction below could wrap around.
        if (end < content.size() + (terminated ? 1 : 0)) return 1;
        Line line;
        line.start = end - content.size() - (terminated ? 1 : 0);
        line.end = line.start + content.size();
        // A line may not overlap the one before it, and its bytes must equal what the reader
        // returned.
        if (line.start < previousEnd || text.substr(line.start, content.size()) != view(content)) return 1;
        if (out.lines.empty())
            out.bodyStart = line.start;
        else
            out.lines.back().breakEnd = line.start;
        line.breakEnd = end;
        if (!classify(view(content), parseFlags, line)) return 1;
        previousEnd = end;
        out.lines.push_back(std::move(line));
    }
}

}  // namespace

int splitLines(std::string_view text, uint32_t parseFlags, Lines &out) {
    try {
        // Growing strings or the line list can throw; callers get an error code instead, and out
        // may then be partly filled.
        return cut(text, parseFlags, out);
    } catch (const std::bad_alloc &) {
        return INI_ERR_NOMEM;
    }
}

int parseText(IniFile *file, std::string_view text) {
    // The mark is left out here as in cut(), so both hand the reader the same bytes.
    MemorySource source{text.substr(markLength(text))};
    Reader reader = memoryReader(source);
    if (!reader) return INI_ERR_NOMEM;
    return iniParse(file, reader.get());
}

}  // namespace qxini::layout
