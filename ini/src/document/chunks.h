// The reader's records are carved from large blocks: each block counts the
// records still alive in it and is freed with the last of them, so a load
// makes few allocations and a destroy few frees.
#ifndef QXINI_CHUNKS_H
#define QXINI_CHUNKS_H

#include <cstddef>
#include <cstdint>

namespace qxini {

// The block that the reader is carving. It holds a reference of its own to
// that block, so the block outlives records that die during the parse.
class RecordChunks {
public:
    RecordChunks() = default;
    RecordChunks(const RecordChunks &) = delete;
    RecordChunks &operator=(const RecordChunks &) = delete;
    ~RecordChunks();

    // bytes of room (8-byte aligned) with *offset its distance from the start
    // of its block, never 0; none when memory runs out.
    void *carve(std::size_t bytes, std::uint32_t *offset);

private:
    char *chunk_ = nullptr;
    std::size_t used_ = 0;
    std::size_t size_ = 0;
};

// Releases a carved record: its block goes when no record of it is left.
void releaseCarved(void *record, std::uint32_t offset);

}  // namespace qxini

#endif
