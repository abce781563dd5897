// A standard-library allocator over the library's allocation hook, so that
// containers used inside the library obey iniSetAllocator too; the storage of
// a large container (a file's whole text) may be backed by large pages
// (large_blocks.h). It throws std::bad_alloc; every user catches it before
// returning through the C API.
#ifndef QXINI_LIB_ALLOCATOR_H
#define QXINI_LIB_ALLOCATOR_H

#include <cstddef>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/large_blocks.h"

namespace qxini {

template <typename T>
struct LibAllocator {
    using value_type = T;

    LibAllocator() = default;
    template <typename U>
    LibAllocator(const LibAllocator<U> &) noexcept {}

    T *allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
        void *block = qxini::allocateLarge(n * sizeof(T));
        if (block == nullptr) throw std::bad_alloc();
        return static_cast<T *>(block);
    }
    void deallocate(T *block, std::size_t n) noexcept { qxini::releaseLarge(block, n * sizeof(T)); }

    template <typename U>
    bool operator==(const LibAllocator<U> &) const noexcept {
        return true;
    }
};

// A string and a vector whose memory comes from the library's hook.
using LibText = std::basic_string<char, std::char_traits<char>, LibAllocator<char>>;
template <typename T>
using LibVector = std::vector<T, LibAllocator<T>>;

inline std::string_view view(const LibText &text) { return {text.data(), text.size()}; }
inline std::string_view view(std::string_view text) { return text; }

}  // namespace qxini

#endif
