/*
 * Feeds a text to the line reader in blocks and gives each line with its offset in the whole text;
 * readFrom must supply a reader before next is called.
 */
#include "layout/text_reader.h"

#include <cstring>
#include <utility>

#include "core/format.h"
#include "reading/line_source.h"

namespace qxini::layout {
namespace {

int fillFromMemory(void *source, int capacity, int *bytesRead, char *buffer) {
    auto *memory = static_cast<MemorySource *>(source);
    std::size_t n = memory->text.size() - memory->handed;
    // With a capacity of 65536, a text of 100000 bytes goes out as 65536, then 34464, then 0
    // bytes, which ends the reading.
    if (capacity >= 0 && n > static_cast<std::size_t>(capacity)) n = static_cast<std::size_t>(capacity);
    std::memcpy(buffer, memory->text.data() + memory->handed, n);
    memory->handed += n;
    *bytesRead = static_cast<int>(n);
    return 0;
}

}  // namespace

Reader readerOf(void *source, IniFillFn fill) {
    Reader reader(createLineReader(nullptr, textBlockBytes));
    if (reader) {
        // Created over no stream, the reader needs both fields set before its first read.
        reader->source = source;
        reader->fill = fill;
    }
    return reader;
}

Reader memoryReader(MemorySource &source) { return readerOf(&source, fillFromMemory); }

int ScanInput::next(std::string_view *content, std::size_t *start) {
    const int next = lines_->next(content);
    if (next <= 0) return next;
    *start = bom_ + lines_->lineStart(content->size());
    return 1;
}

void ScanInput::readFrom(Reader reader) {
    reader_ = std::move(reader);
    if (reader_) lines_.emplace(reader_.get(), textBlockBytes);
}

std::size_t markLength(std::string_view text) {
    return text.starts_with(utf8ByteOrderMark) ? utf8ByteOrderMark.size() : 0;
}

}  // namespace qxini::layout
