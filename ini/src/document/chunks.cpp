// Carving records from large blocks and freeing each block with its last
// record. A block begins with the count of records alive in it.
#include "document/chunks.h"

#include "core/alloc.h"
#include "platform/memory.h"

namespace qxini {
namespace {

// Blocks start at this size and double up to the largest, so that a small
// document stays small and a large one is carved from few blocks (which the
// system may back with large pages).
constexpr std::size_t chunkBytes = 64 * 1024;
constexpr std::size_t largestChunkBytes = 4 * 1024 * 1024;
constexpr std::size_t headerBytes = 8;
// Records larger than this get a block of their own.
constexpr std::size_t largestShared = chunkBytes / 4;

std::uint64_t &liveCount(char *chunk) { return *reinterpret_cast<std::uint64_t *>(chunk); }

void dropReference(char *chunk) {
    if (chunk != nullptr && --liveCount(chunk) == 0) release(chunk);
}

}  // namespace

RecordChunks::~RecordChunks() { dropReference(chunk_); }

void *RecordChunks::carve(std::size_t bytes, std::uint32_t *offset) {
    bytes = (bytes + 7) & ~static_cast<std::size_t>(7);
    if (bytes > largestShared) {
        if (bytes > UINT32_MAX - headerBytes) return nullptr;
        auto *own = static_cast<char *>(allocate(headerBytes + bytes));
        if (own == nullptr) return nullptr;
        liveCount(own) = 1;
        *offset = headerBytes;
        return own + headerBytes;
    }
    if (chunk_ == nullptr || used_ + bytes > size_) {
        const std::size_t size = size_ == 0 ? chunkBytes : size_ < largestChunkBytes ? 2 * size_ : size_;
        auto *fresh = static_cast<char *>(allocate(size));
        if (fresh == nullptr) return nullptr;
        platform::adviseLargePages(fresh, size);
        liveCount(fresh) = 1;  // the reference of this carver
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
