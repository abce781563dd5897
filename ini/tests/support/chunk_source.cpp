// Chunked in-memory source for the line reader.
#include "support/chunk_source.h"

#include <algorithm>
#include <cstring>

namespace qxtest {

// Feeds a line reader from a string in memory: attach hands the reader this object and the static
// fill, and each fill copies the next piece and moves position past it.
void ChunkSource::attach(IniLineReader *reader) {
    reader->source = this;
    reader->fill = &ChunkSource::fill;
}

int ChunkSource::fill(void *source, int capacity, int *bytesRead, char *buffer) {
    auto *self = static_cast<ChunkSource *>(source);
    ++self->fills;
    if (self->failAtFill != 0 && self->fills >= self->failAtFill) return INI_ERR_READ;
    // At the end of data n becomes 0, so the fill succeeds with 0 bytes.
    std::size_t n = std::min({self->chunk, static_cast<std::size_t>(capacity), self->data.size() - self->position});
    std::memcpy(buffer, self->data.data() + self->position, n);
    self->position += n;
    *bytesRead = static_cast<int>(n);
    return 0;
}

}  // namespace qxtest
