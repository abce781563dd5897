// The replaceable allocator behind every allocation of the library.
#include "core/alloc.h"

#include <cstdlib>
#include <cstring>

#include "qxini/ini.h"

namespace qxini {
namespace {

// A zero size becomes one byte, since malloc(0) may return null and callers would take that for
// running out of memory.
void *heapAlloc(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }
void *heapResize(void *block, std::size_t size) { return std::realloc(block, size == 0 ? 1 : size); }
void heapRelease(void *block) { std::free(block); }

constexpr IniAllocator standardHeap{heapAlloc, heapResize, heapRelease};
// Blocks carry no record of their allocator, so one allocated before a swap is released through
// the new hook.
IniAllocator current = standardHeap;

}  // namespace

void *allocate(std::size_t size) { return current.alloc(size); }

void *reallocate(void *block, std::size_t size) {
    // A replacement resize hook is never handed a null block.
    return block == nullptr ? current.alloc(size) : current.resize(block, size);
}

void release(void *block) noexcept {
    if (block != nullptr) current.release(block);
}

char *copyText(const char *text, std::size_t length) {
    // The extra byte holds the terminator, so length 0 still yields a valid empty string.
    auto *copy = static_cast<char *>(allocate(length + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

}  // namespace qxini

extern "C" void iniSetAllocator(const IniAllocator *allocator) {
    qxini::current = allocator != nullptr ? *allocator : qxini::standardHeap;
}

extern "C" void iniFree(void *block) { qxini::release(block); }
