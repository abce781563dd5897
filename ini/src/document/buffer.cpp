// IniBuffer: a growable byte block with its size, used alone as the document's
// scratch space and as the storage of every IniList.
#include <cstdint>
#include <cstring>

#include "core/alloc.h"
#include "qxini/ini.h"

// A new buffer of size zero bytes, or none (nothing left allocated) when
// memory runs out. A size of 0 holds no storage at all.
extern "C" IniBuffer *iniBufferCreate(uint64_t size) {
    if (size > SIZE_MAX) return nullptr;
    qxini::Owned<IniBuffer> buffer(static_cast<IniBuffer *>(qxini::allocate(sizeof(IniBuffer))));
    if (!buffer) return nullptr;
    buffer->bytes = nullptr;
    buffer->size = 0;
    if (size != 0) {
        buffer->bytes = static_cast<uint8_t *>(qxini::allocate(static_cast<std::size_t>(size)));
        if (buffer->bytes == nullptr) return nullptr;
        std::memset(buffer->bytes, 0, static_cast<std::size_t>(size));
        buffer->size = size;
    }
    return buffer.release();
}

// 1 when the buffer now has newSize bytes (new bytes zeroed, leading bytes
// kept), 0 when memory ran out, in which case the buffer is as it was.
extern "C" int iniBufferResize(IniBuffer *buffer, uint64_t newSize) {
    if (buffer == nullptr) return 0;
    if (newSize == buffer->size) return 1;
    if (newSize == 0) {
        qxini::release(buffer->bytes);
        buffer->bytes = nullptr;
        buffer->size = 0;
        return 1;
    }
    if (newSize > SIZE_MAX) return 0;
    void *moved = qxini::reallocate(buffer->bytes, static_cast<std::size_t>(newSize));
    if (moved == nullptr) return 0;
    buffer->bytes = static_cast<uint8_t *>(moved);
    if (newSize > buffer->size) {
        std::memset(buffer->bytes + buffer->size, 0, static_cast<std::size_t>(newSize - buffer->size));
    }
    buffer->size = newSize;
    return 1;
}

// Frees the storage, then the record; none is ignored.
extern "C" void iniBufferDestroy(IniBuffer *buffer) {
    if (buffer == nullptr) return;
    qxini::release(buffer->bytes);
    qxini::release(buffer);
}
