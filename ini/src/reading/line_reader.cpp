// IniLineReader: reads a stream in blocks and hands out one line at a time
// (or a long line in pieces), and LineSource, the reader's faster road to
// whole lines. CR, LF and NUL end lines; two different ones in
// a row are one break, which is why the first byte of a line may be skipped.
#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/alloc.h"
#include "document/fold.h"
#include "reading/line_breaks.h"
#include "reading/line_source.h"
#include "qxini/ini.h"

namespace {

bool isTerminator(unsigned char byte) { return byte == '\r' || byte == '\n' || byte == '\0'; }

}  // namespace

namespace qxini {

// Sixteen or eight bytes at a time.
const char *findTerminator(const char *from, const char *end) {
#if defined(__SSE2__)
    const __m128i cr16 = _mm_set1_epi8('\r');
    const __m128i lf16 = _mm_set1_epi8('\n');
    const __m128i nul16 = _mm_setzero_si128();
    while (end - from >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr16), _mm_cmpeq_epi8(bytes, lf16)),
                                          _mm_cmpeq_epi8(bytes, nul16));
        const int mask = _mm_movemask_epi8(hits);
        if (mask != 0) return from + __builtin_ctz(static_cast<unsigned>(mask));
        from += 16;
    }
#endif
    while (end - from >= 8) {
        const std::uint64_t word = loadWord(from);
        const std::uint64_t cr = word ^ ('\r' * onePerByte);
        const std::uint64_t lf = word ^ ('\n' * onePerByte);
        // A byte that is zero in one of the three sets its high bit; the
        // lowest such bit marks the first terminator exactly.
        const std::uint64_t found =
            ((word - onePerByte) & ~word) | ((cr - onePerByte) & ~cr) | ((lf - onePerByte) & ~lf);
        if ((found & highBitPerByte) != 0) return from + __builtin_ctzll(found & highBitPerByte) / 8;
        from += 8;
    }
    while (from < end && !isTerminator(static_cast<unsigned char>(*from))) ++from;
    return from;
}

IniLineReader *createLineReader(FILE *stream, int blockSize) {
    Owned<IniLineReader> reader(static_cast<IniLineReader *>(allocate(sizeof(IniLineReader))));
    if (!reader) return nullptr;
    std::memset(reader.get(), 0, sizeof(IniLineReader));
    reader->buffer = static_cast<char *>(allocate(static_cast<std::size_t>(blockSize)));
    if (reader->buffer == nullptr) return nullptr;
    reader->source = stream;
    reader->fill = iniReadFileBlock;
    reader->next = reader->buffer;
    reader->lastTerminator = '\0';
    reader->lineProgress = INI_LINE_AT_START;
    return reader.release();
}

LineSource::~LineSource() { release(carry_); }

bool LineSource::gather(const char *bytes, std::size_t n) {
    if (carryLength_ + n > carryCapacity_) {
        std::size_t capacity = carryCapacity_ == 0 ? 256 : carryCapacity_;
        while (capacity < carryLength_ + n) {
            if (capacity > SIZE_MAX / 2) return false;
            capacity *= 2;
        }
        void *grown = reallocate(carry_, capacity);
        if (grown == nullptr) return false;
        carry_ = static_cast<char *>(grown);
        carryCapacity_ = capacity;
    }
    std::memcpy(carry_ + carryLength_, bytes, n);
    carryLength_ += n;
    return true;
}

int LineSource::next(std::string_view *line) {
    IniLineReader *r = reader_;
    carryLength_ = 0;
    for (;;) {
        if (r->available <= 0) {
            int n = 0;
            const int result = r->fill(r->source, blockSize_, &n, r->buffer);
            if (result < 0) return result;
            r->next = r->buffer;
            r->available = std::clamp(n, 0, blockSize_);
            filled_ += static_cast<std::uint64_t>(r->available);
            if (r->available == 0) {
                if (r->lineProgress != INI_LINE_HAS_BYTES) return 0;
                atEnd_ = true;
                ++r->lineCount;
                r->lineProgress = INI_LINE_AT_START;
                *line = std::string_view(carry_, carryLength_);
                return 1;
            }
        }
        const char *from = r->next;
        const char *end = from + r->available;
        if (r->lineProgress == INI_LINE_AT_START && isTerminator(static_cast<unsigned char>(*from)) &&
            static_cast<unsigned char>(*from) != r->lastTerminator) {
            // The second half of a two-character break.
            r->lineProgress = INI_LINE_STARTED;
            ++r->next;
            --r->available;
            continue;
        }
        const char *stop = findTerminator(from, end);
        if (stop == end) {
            if (!gather(from, static_cast<std::size_t>(end - from))) return INI_ERR_NOMEM;
            if (end > from) r->lineProgress = INI_LINE_HAS_BYTES;
            r->available = 0;
            continue;
        }
        r->lastTerminator = static_cast<unsigned char>(*stop);
        r->next = const_cast<char *>(stop) + 1;
        r->available = static_cast<std::int32_t>(end - stop - 1);
        ++r->lineCount;
        r->lineProgress = INI_LINE_AT_START;
        if (carryLength_ == 0) {
            *line = std::string_view(from, static_cast<std::size_t>(stop - from));
        } else {
            if (!gather(from, static_cast<std::size_t>(stop - from))) return INI_ERR_NOMEM;
            *line = std::string_view(carry_, carryLength_);
        }
        return 1;
    }
}

}  // namespace qxini

// A new reader over stream (not owned; it stays open), or none when memory
// runs out. Free it with iniLineReaderDestroy.
extern "C" IniLineReader *iniLineReaderCreate(FILE *stream) {
    return qxini::createLineReader(stream, INI_READ_BLOCK_SIZE);
}

// Frees the block and the record; the stream stays open. None is ignored.
extern "C" void iniLineReaderDestroy(IniLineReader *reader) {
    if (reader == nullptr) return;
    qxini::release(reader->buffer);
    qxini::release(reader);
}

// Reads up to capacity bytes with fread; INI_OK, or INI_ERR_READ when the stream reports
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
// complete, *atEnd that there was no line left. Returns INI_OK, or the negative
// code of a failed fill, which leaves the reader as it was.
extern "C" int iniReadLine(IniLineReader *reader, char *dest, int capacity, int *atEnd, int *lineEnded) {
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
