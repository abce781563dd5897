// Loading a document from a file or an open stream: the byte-order-mark check
// that may refuse a file before anything changes, then iniParse.
#include <cstdio>
#include <cstring>
#include <memory>

#include "document/edit_log.h"
#include "core/format.h"
#include "reading/line_source.h"
#include "reading/parse_observer.h"
#include "platform/file.h"
#include "qxini/ini.h"

namespace {

// A file is read in blocks this large: few reads, and few lines that run
// across two blocks and must be gathered.
constexpr int loadBlockBytes = 64 * 1024;

struct StreamCloser {
    void operator()(std::FILE *stream) const { std::fclose(stream); }
};

}  // namespace

namespace qxini {

int loadStream(IniFile *file, FILE *stream, ParseObserver *observer) {
    if (file == nullptr || stream == nullptr) return INI_ERR_INVALID;
    char head[4] = {0, 0, 0, 0};
    std::size_t n = std::fread(head, 1, sizeof head, stream);
    if (std::ferror(stream)) return INI_ERR_READ;
    const std::string_view begin(head, n);
    if (qxini::beginsWithWideMark(begin)) return INI_ERR_BOM;
    const auto mark = qxini::utf8ByteOrderMark;
    long start = begin.starts_with(mark) ? static_cast<long>(mark.size()) : 0;
    if (std::fseek(stream, start, SEEK_SET) != 0) return INI_ERR_SEEK;
    IniLineReader *reader = qxini::createLineReader(stream, loadBlockBytes);
    if (reader == nullptr) return INI_ERR_NOMEM;
    int result = qxini::parseObserved(file, reader, loadBlockBytes, observer);
    iniLineReaderDestroy(reader);
    return result;
}

int loadFile(IniFile *file, const char *path, ParseObserver *observer) {
    using qxini::platform::ReadResult;
    if (file == nullptr || path == nullptr || path[0] == '\0') return INI_ERR_INVALID;
    using qxini::platform::PathForm;
    const PathForm form = (file->parseFlags & INI_PARSE_UTF8_PATHS) != 0 ? PathForm::utf8 : PathForm::ansi;
    std::FILE *opened = nullptr;
    switch (qxini::platform::openForReading(path, &opened, form)) {
    case ReadResult::opened: break;
    case ReadResult::absent: return INI_ERR_INVALID;
    case ReadResult::folder: return INI_ERR_IS_FOLDER;
    case ReadResult::other: return INI_ERR_NOT_FILE;
    case ReadResult::refused: return INI_ERR_OPEN_READ;
    case ReadResult::tooLong: return INI_ERR_NAME_TOO_LONG;
    }
    std::unique_ptr<std::FILE, StreamCloser> stream(opened);
    qxini::platform::FileInfo info = qxini::platform::lookUpFile(path, form);
    int result = loadStream(file, stream.get(), observer);
    if (result >= 0) {
        std::size_t length = std::strlen(path);
        if (length < sizeof file->path) {
            std::memcpy(file->path, path, length + 1);
        } else {
            file->path[0] = '\0';
        }
        file->lastWriteTime = info.exists ? info.lastWriteTime : 0;
        // The stream stands at the end of what was read.
        const long size = std::ftell(stream.get());
        qxini::setBase(file, size > 0 ? static_cast<std::uint64_t>(size) : 0, file->lastWriteTime, false);
    }
    return result;
}

}  // namespace qxini

// Replaces the document's content with the text of stream (opened for binary
// reading; it stays open). The results are the header's: a UTF-16/32 mark, a
// failed seek, a failed first read or no memory for the reader leave the
// document untouched.
extern "C" int iniLoadStream(IniFile *file, FILE *stream) { return qxini::loadStream(file, stream, nullptr); }

// Replaces the document's content with the file at path; see the header for
// the results. On success `path` holds the path, or is left empty when the
// path does not fit in it (a cut path would name another file), and
// `lastWriteTime` the file's time (0 when it cannot be read).
extern "C" int iniLoadFile(IniFile *file, const char *path) { return qxini::loadFile(file, path, nullptr); }
