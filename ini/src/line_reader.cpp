// IniLineReader: reads a stream in blocks and hands out one line at a time
// (or a long line in pieces). CR, LF and NUL end lines; two different ones in
// a row are one break, which is why the first byte of a line may be skipped.
#include <algorithm>
#include <cstring>

#include "alloc.h"
#include "qxini/ini.h"

namespace {

bool isTerminator(unsigned char byte) { return byte == '\r' || byte == '\n' || byte == '\0'; }

}  // namespace

// A new reader over stream (not owned; it stays open), or none when memory
// runs out. Free it with iniLineReaderDestroy.
extern "C" IniLineReader *iniLineReaderCreate(FILE *stream) {
    qxini::Owned<IniLineReader> reader(
        static_cast<IniLineReader *>(qxini::allocate(sizeof(IniLineReader))));
    if (!reader) return nullptr;
    std::memset(reader.get(), 0, sizeof(IniLineReader));
    reader->buffer = static_cast<char *>(qxini::allocate(INI_READ_BLOCK_SIZE));
    if (reader->buffer == nullptr) return nullptr;
    reader->source = stream;
    reader->fill = iniReadFileBlock;
    reader->next = reader->buffer;
    reader->lastTerminator = '\0';
    reader->lineProgress = INI_LINE_AT_START;
    return reader.release();
}

// Frees the block and the record; the stream stays open. None is ignored.
extern "C" void iniLineReaderDestroy(IniLineReader *reader) {
    if (reader == nullptr) return;
    qxini::release(reader->buffer);
    qxini::release(reader);
}

// Reads up to capacity bytes with fread; 0, or INI_ERR_READ when the stream reports
// a read error; INI_ERR_INVALID for a none argument.
extern "C" int iniReadFileBlock(void *stream, int capacity, int *bytesRead, char *buffer) {
    if (bytesRead != nullptr) *bytesRead = 0;
    if (stream == nullptr || bytesRead == nullptr || buffer == nullptr) return INI_ERR_INVALID;
    auto *file = static_cast<FILE *>(stream);
    std::size_t n = capacity > 0 ? std::fread(buffer, 1, static_cast<std::size_t>(capacity), file) : 0;
    *bytesRead = static_cast<int>(n);
    return std::ferror(file) ? INI_ERR_READ : 0;
}

// Stores the next line, or its next capacity bytes, in dest (which has room
// for capacity + 1 bytes) and terminates it. *lineEnded tells that the line is
// complete, *atEnd that there was no line left. Returns 0, or the negative
// code of a failed fill, which leaves the reader as it was.
extern "C" int iniReadLine(IniLineReader *reader, char *dest, int capacity, int *atEnd,
                           int *lineEnded) {
    int endFlag = 0;
    int endedFlag = 0;
    if (atEnd == nullptr) atEnd = &endFlag;
    if (lineEnded == nullptr) lineEnded = &endedFlag;
    *atEnd = 0;
    *lineEnded = 0;
    if (reader == nullptr || dest == nullptr || reader->fill == nullptr) return INI_ERR_INVALID;

    int stored = 0;
    while (!*lineEnded && stored < capacity) {
        if (reader->available <= 0) {
            int n = 0;
            int result = reader->fill(reader->source, INI_READ_BLOCK_SIZE, &n, reader->buffer);
            if (result < 0) {
                dest[stored] = '\0';
                return result;
            }
            if (n < 0) n = 0;
            if (n > INI_READ_BLOCK_SIZE) n = INI_READ_BLOCK_SIZE;
            reader->next = reader->buffer;
            reader->available = n;
            if (n == 0) {
                if (reader->lineProgress == INI_LINE_HAS_BYTES) {
                    *lineEnded = 1;
                } else {
                    *atEnd = 1;
                }
                break;
            }
        }
        // Copy the run of ordinary bytes in one go.
        int run = 0;
        const int limit = std::min(reader->available, capacity - stored);
        while (run < limit && !isTerminator(static_cast<unsigned char>(reader->next[run]))) ++run;
        if (run > 0) {
            std::memcpy(dest + stored, reader->next, static_cast<std::size_t>(run));
            stored += run;
            reader->next += run;
            reader->available -= run;
            reader->lineProgress = INI_LINE_HAS_BYTES;
            continue;
        }
        if (stored >= capacity) break;
        auto byte = static_cast<unsigned char>(*reader->next);
        ++reader->next;
        --reader->available;
        if (reader->lineProgress == INI_LINE_AT_START && byte != reader->lastTerminator) {
            // The second half of a two-character break.
            reader->lineProgress = INI_LINE_STARTED;
            continue;
        }
        reader->lastTerminator = byte;
        *lineEnded = 1;
    }
    dest[stored] = '\0';
    if (*lineEnded) {
        ++reader->lineCount;
        reader->lineProgress = INI_LINE_AT_START;
    }
    return 0;
}
