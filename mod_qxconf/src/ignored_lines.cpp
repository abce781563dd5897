/*
 * Lines that the INI reader ignored would otherwise vanish without a word, and
 * a write-back drops them for good. The library remembers only the first line
 * it ignored, and it counts blank lines among them, so from that line on the
 * file is read again with the library's own line reader and classifier to
 * find the first ignored line that holds anything.
 */
#include "ignored_lines.h"

#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// What a load skips at the start of a file; the library writes it with INI_WRITE_BOM.
constexpr std::string_view utf8ByteOrderMark = INI_UTF8_BOM;

struct StreamCloser {
    void operator()(std::FILE *stream) const { std::fclose(stream); }
};
struct ReaderDeleter {
    void operator()(IniLineReader *reader) const { iniLineReaderDestroy(reader); }
};

bool isBlank(const char *text)
{
    for (; *text; text++) {
        if (*text != ' ' && *text != '\t' && *text != '\v' && *text != '\f' && *text != '\r' && *text != '\n') {
            return false;
        }
    }
    return true;
}

// Reads one whole line into line (grown as needed). false at the end or on failure.
bool readWholeLine(IniLineReader *reader, std::vector<char> &line)
{
    int atEnd = 0, ended = 0;
    size_t used = 0;
    for (;;) {
        if (iniReadLine(reader, line.data() + used, static_cast<int>(line.size() - used - 1), &atEnd, &ended) < 0 ||
            atEnd) {
            return false;
        }
        if (ended) {
            return true;
        }
        used = line.size() - 1;
        line.resize(line.size() * 2);
    }
}

// The number of the first line from ini's firstBadLine on that the reader ignored
// and that is not blank; 0 when there is none or the file cannot be read again.
int firstIgnoredLine(const IniFile *ini, const char *path)
{
    std::unique_ptr<std::FILE, StreamCloser> stream(std::fopen(path, "rb"));
    if (!stream) {
        return 0;
    }
    // The reader starts after a UTF-8 byte-order mark, as a load does.
    char head[utf8ByteOrderMark.size()] = {};
    size_t n = std::fread(head, 1, sizeof head, stream.get());
    long start = std::string_view(head, n) == utf8ByteOrderMark ? static_cast<long>(n) : 0;
    if (std::fseek(stream.get(), start, SEEK_SET) != 0) {
        return 0;
    }
    std::unique_ptr<IniLineReader, ReaderDeleter> reader(iniLineReaderCreate(stream.get()));
    if (!reader) {
        return 0;
    }
    std::vector<char> line(256), name, key, value;
    const int colonMode = static_cast<int>(ini->parseFlags & INI_PARSE_COLON);
    while (readWholeLine(reader.get(), line)) {
        if (reader->lineCount < ini->firstBadLine || isBlank(line.data())) {
            continue;
        }
        name.resize(line.size());
        key.resize(line.size());
        value.resize(line.size());
        int kind = iniClassifyLine(colonMode, line.data(), name.data(), key.data(), value.data());
        if (kind == INI_LINE_EMPTY_VALUE && !(ini->parseFlags & INI_PARSE_EMPTY_VALUES)) {
            kind = INI_LINE_INVALID;
        }
        if (kind == INI_LINE_INVALID) {
            return reader->lineCount;
        }
    }
    return 0;
}

}  // namespace

void warnIgnoredLines(const IniFile *ini, const char *path, bool writtenBack)
{
    if (!ini || !path || ini->firstBadLine < 1) {
        return;
    }
    int line = firstIgnoredLine(ini, path);
    if (line < 1) {
        return;
    }
    if (writtenBack) {
        mprWarn("\"%s\" line %d is not a section header, a key with a value or a comment; it is ignored, and a "
                "write-back of the file drops it",
                path, line);
    } else {
        mprWarn("\"%s\" line %d is not a section header, a key with a value or a comment; it is ignored", path, line);
    }
}
