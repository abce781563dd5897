// Carving records from large blocks and freeing each block with its last
// record. A block begins with the count of records alive in it and its size.
#include "document/chunks.h"

#include "core/large_blocks.h"

namespace qxini {
namespace {

// Blocks start at this size and double up to the largest, so that a small
// document stays small and a large one is carved from few blocks (which the
// system may back with large pages).
constexpr std::size_t chunkBytes = 64 * 1024;
constexpr std::size_t largestChunkBytes = 4 * 1024 * 1024;
constexpr std::size_t headerBytes = 16;
// Records larger than this get a block of their own.
constexpr std::size_t largestShared = chunkBytes / 4;

std::uint64_t &liveCount(char *chunk) { return *reinterpret_cast<std::uint64_t *>(chunk); }
std::uint64_t &sizeOf(char *chunk) { return *reinterpret_cast<std::uint64_t *>(chunk + sizeof(std::uint64_t)); }

void dropReference(char *chunk) {
    if (chunk != nullptr && --liveCount(chunk) == 0) releaseLarge(chunk, sizeOf(chunk));
}

// A block of size bytes with its header and one reference, or none; the
// largest blocks may be backed by large pages whole (large_blocks.h).
char *newBlock(std::size_t size) {
    auto *chunk = static_cast<char *>(allocateLarge(size));
    if (chunk == nullptr) return nullptr;
    liveCount(chunk) = 1;
    sizeOf(chunk) = size;
    return chunk;
}

}  // namespace

RecordChunks::~RecordChunks() { dropReference(chunk_); }

void *RecordChunks::carve(std::size_t bytes, std::uint32_t *offset) {
    bytes = (bytes + 7) & ~static_cast<std::size_t>(7);
    if (bytes > largestShared) {
        if (bytes > UINT32_MAX - headerBytes) return nullptr;
        char *own = newBlock(headerBytes + bytes);
        if (own == nullptr) return nullptr;
        *offset = headerBytes;
        return own + headerBytes;
    }
    if (chunk_ == nullptr || used_ + bytes > size_) {
        const std::size_t size = size_ == 0 ? chunkBytes : size_ < largestChunkBytes ? 2 * size_ : size_;
        char *fresh = newBlock(size);  // its count is the reference of this carver
        if (fresh == nullptr) return nullptr;
        dropReference(chunk_);
        chunk_ = fresh;
        used_ = headerBytes;
        size_ = size;
    }
    void *record = chunk_ + used_;
    *offset = static_cast<std::uint32_t>(used_);
    used_ += bytes;
    ++liveCount(chunk_);
    return record;
}

void releaseCarved(void *record, std::uint32_t offset) { dropReference(static_cast<char *>(record) - offset); }

}  // namespace qxini
