// Whole lines straight from a line reader's block: a line that lies inside
// the block is handed out where it lies, and only a line that runs across
// blocks is gathered in a buffer of its own. The breaks, the skipping of the
// second half of a two-character break and the counting are iniReadLine's.
#ifndef QXINI_LINE_SOURCE_H
#define QXINI_LINE_SOURCE_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qxini/ini.h"

namespace qxini {

// A reader whose block holds blockSize bytes (the C API's readers hold
// INI_READ_BLOCK_SIZE). None when memory runs out.
IniLineReader *createLineReader(FILE *stream, int blockSize);

class LineSource {
public:
    // blockSize: the bytes that reader's block holds, asked of each fill.
    LineSource(IniLineReader *reader, int blockSize) : reader_(reader), blockSize_(blockSize) {}
    LineSource(const LineSource &) = delete;
    LineSource &operator=(const LineSource &) = delete;
    ~LineSource();

    // 1 with *line the next whole line (valid until the next call), 0 when no
    // line is left, or the negative code of a failed fill or INI_ERR_NOMEM.
    int next(std::string_view *line);

    // Where the content of the line that next gave, length bytes long,
    // begins among the bytes the reader delivered.
    std::uint64_t lineStart(std::size_t length) const {
        const std::uint64_t consumed = filled_ - static_cast<std::uint64_t>(reader_->available);
        return consumed - (atEnd_ ? 0 : 1) - length;
    }

private:
    bool gather(const char *bytes, std::size_t n);

    IniLineReader *reader_;
    int blockSize_;
    char *carry_ = nullptr;  // the start of a line that runs across blocks
    std::size_t carryLength_ = 0;
    std::size_t carryCapacity_ = 0;
    std::uint64_t filled_ = 0;  // bytes delivered by every fill so far
    bool atEnd_ = false;        // the last line ended with the input, not with a break
};

}  // namespace qxini

#endif
