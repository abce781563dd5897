// Loading a document from a file or an open stream: the byte-order-mark check
// that may refuse a file before anything changes, then iniParse.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "line_source.h"
#include "parse_internal.h"
#include "platform/file.h"
#include "qxini/ini.h"

namespace {

constexpr unsigned char kUtf8Bom[] = {0xEF, 0xBB, 0xBF};
// A file is read in blocks this large: few reads, and few lines that run
// across two blocks and must be gathered.
constexpr int kLoadBlockBytes = 64 * 1024;

bool startsWith(const unsigned char *bytes, std::size_t n, std::initializer_list<unsigned char> mark) {
    return n >= mark.size() && std::memcmp(bytes, mark.begin(), mark.size()) == 0;
}

struct StreamCloser {
    void operator()(std::FILE *stream) const { std::fclose(stream); }
};

}  // namespace

// Replaces the document's content with the text of stream (opened for binary
// reading; it stays open). Returns 0 or a negative code. A UTF-16/32 mark
// (INI_ERR_BOM), a failed seek (INI_ERR_SEEK), a failed first read
// (INI_ERR_READ) or no memory for the reader (INI_ERR_NOMEM) leave the
// document untouched.
extern "C" int iniLoadStream(IniFile *file, FILE *stream) {
    if (file == nullptr || stream == nullptr) return INI_ERR_INVALID;
    unsigned char head[4] = {0, 0, 0, 0};
    std::size_t n = std::fread(head, 1, sizeof head, stream);
    if (std::ferror(stream)) return INI_ERR_READ;
    if (startsWith(head, n, {0xFF, 0xFE, 0x00, 0x00}) || startsWith(head, n, {0x00, 0x00, 0xFE, 0xFF})) {
        return INI_ERR_BOM;
    }
    long start = n >= sizeof kUtf8Bom && std::memcmp(head, kUtf8Bom, sizeof kUtf8Bom) == 0 ? 3 : 0;
    if (startsWith(head, n, {0xFF, 0xFE}) || startsWith(head, n, {0xFE, 0xFF})) return INI_ERR_BOM;
    if (std::fseek(stream, start, SEEK_SET) != 0) return INI_ERR_SEEK;
    IniLineReader *reader = qxini::createLineReader(stream, kLoadBlockBytes);
    if (reader == nullptr) return INI_ERR_NOMEM;
    int result = qxini::parseLines(file, reader, kLoadBlockBytes);
    iniLineReaderDestroy(reader);
    return result;
}

// Replaces the document's content with the file at path. Returns 0 or a
// negative code (INI_ERR_INVALID: no path or no file there; INI_ERR_IS_FOLDER:
// a folder; INI_ERR_NOT_FILE: a FIFO, device or socket, refused at once;
// INI_ERR_OPEN_READ: not openable; or a code of iniLoadStream). On success
// `path` holds the path, or is left empty when the path does not fit in it (a
// cut path would name another file), and `lastWriteTime` the file's time (0
// when it cannot be read).
extern "C" int iniLoadFile(IniFile *file, const char *path) {
    using qxini::platform::ReadResult;
    if (file == nullptr || path == nullptr || path[0] == '\0') return INI_ERR_INVALID;
    std::FILE *opened = nullptr;
    switch (qxini::platform::openForReading(path, &opened)) {
    case ReadResult::opened:
        break;
    case ReadResult::absent:
        return INI_ERR_INVALID;
    case ReadResult::folder:
        return INI_ERR_IS_FOLDER;
    case ReadResult::other:
        return INI_ERR_NOT_FILE;
    case ReadResult::refused:
        return INI_ERR_OPEN_READ;
    }
    std::unique_ptr<std::FILE, StreamCloser> stream(opened);
    qxini::platform::FileInfo info = qxini::platform::lookUpFile(path);
    int result = iniLoadStream(file, stream.get());
    if (result >= 0) {
        std::size_t length = std::strlen(path);
        if (length < sizeof file->path) {
            std::memcpy(file->path, path, length + 1);
        } else {
            file->path[0] = '\0';
        }
        file->lastWriteTime = info.exists ? info.lastWriteTime : 0;
    }
    return result;
}
