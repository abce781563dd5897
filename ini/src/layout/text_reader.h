// A text in memory read through the library's own line reader, in blocks
// as a load reads a file, so that a layout save cuts lines exactly as the
// reader does.
#ifndef QXINI_TEXT_READER_H
#define QXINI_TEXT_READER_H

#include <cstddef>
#include <memory>
#include <string_view>

#include "qxini/ini.h"

namespace qxini::layout {

// The block a memory reader fills, as large as a load's.
constexpr int textBlockBytes = 64 * 1024;

struct MemorySource {
    std::string_view text;
    std::size_t handed = 0;
};

struct ReaderCloser {
    void operator()(IniLineReader *reader) const { iniLineReaderDestroy(reader); }
};
using Reader = std::unique_ptr<IniLineReader, ReaderCloser>;

// A line reader of textBlockBytes blocks that reads source (which must
// outlive it); none when memory runs out.
Reader memoryReader(MemorySource &source);

// The length of a UTF-8 mark that begins text: 3 or 0.
std::size_t markLength(std::string_view text);

}  // namespace qxini::layout

#endif
