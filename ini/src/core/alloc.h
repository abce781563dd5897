// The library's one allocator: every allocation goes through the replaceable
// hook of iniSetAllocator, so tests can make the Nth allocation fail.
#ifndef QXINI_ALLOC_H
#define QXINI_ALLOC_H

#include <cstddef>
#include <memory>

namespace qxini {

void *allocate(std::size_t size);                 // none when out of memory
void *reallocate(void *block, std::size_t size);  // none on failure; block untouched
void release(void *block) noexcept;               // none accepted

// Owns a block from allocate() until release() or get-away with release_().
struct Releaser {
    void operator()(void *block) const noexcept { release(block); }
};
template <typename T>
using Owned = std::unique_ptr<T, Releaser>;

// Copies text into a new block (none when out of memory).
char *copyText(const char *text, std::size_t length);

}  // namespace qxini

#endif
