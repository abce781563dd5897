// A text read through the library's own line reader, in blocks as a load
// reads a file, so that a layout save cuts lines exactly as the reader does:
// from memory, or from any source of blocks, and the lines of either for the
// quick edit's scan.
#ifndef QXINI_TEXT_READER_H
#define QXINI_TEXT_READER_H

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "layout/layout.h"
#include "qxini/ini.h"
#include "reading/line_source.h"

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

// A line reader of textBlockBytes blocks that fill fills from source (which
// must outlive it); none when memory runs out.
Reader readerOf(void *source, IniFillFn fill);

// A line reader of textBlockBytes blocks that reads source (which must
// outlive it); none when memory runs out.
Reader memoryReader(MemorySource &source);

// Where the quick edit reads a text from: the lines a line reader cuts from
// it, with where each starts in the text, and once every line has been read,
// the bytes of any stretch of it.
class ScanInput {
public:
    // 1 with the next line's content (valid until the next call), 0 when no
    // line is left, or a negative code; only once ready.
    int next(std::string_view *content, std::size_t *start);
    // false when memory ran out for the reader.
    bool ready() const { return lines_.has_value(); }
    // The text's length, once next has given 0.
    virtual std::size_t size() const = 0;
    // The bytes of a stretch of the text into out: 0 or a negative code.
    virtual int fetch(const Stretch &stretch, Text &out) = 0;

protected:
    // The reader delivers the text from bom bytes into it.
    explicit ScanInput(std::size_t bom) : bom_(bom) {}
    ~ScanInput() = default;
    // The reader to read the lines from (none: memory ran out).
    void readFrom(Reader reader);
    std::size_t bom() const { return bom_; }

private:
    std::size_t bom_;
    Reader reader_;
    std::optional<LineSource> lines_;
};

// The length of a UTF-8 mark that begins text: 3 or 0.
std::size_t markLength(std::string_view text);

}  // namespace qxini::layout

#endif
