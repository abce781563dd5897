// Growing the reader's name index: the table doubles before it is half full,
// and each slot moves by the hash half it keeps, so no name is looked at again.
#include "document/name_index.h"

#include <cstring>

#include "core/large_blocks.h"

namespace qxini {
namespace {

constexpr std::size_t initialSlots = 1024;

}  // namespace

NameIndex::~NameIndex() { releaseLarge(slots_, slots_ == nullptr ? 0 : (mask_ + 1) * sizeof(std::uint64_t)); }

bool NameIndex::reserve(std::size_t more) {
    const std::size_t capacity = slots_ == nullptr ? 0 : mask_ + 1;
    if (more > SIZE_MAX / 4 - used_) return false;
    if ((used_ + more) * 2 <= capacity) return true;
    std::size_t grown = capacity == 0 ? initialSlots : capacity * 2;
    while (grown < (used_ + more) * 2) grown *= 2;
    if (grown > SIZE_MAX / sizeof(std::uint64_t)) return false;
    auto *slots = static_cast<std::uint64_t *>(allocateLarge(grown * sizeof(std::uint64_t)));
    if (slots == nullptr) return false;
    std::memset(slots, 0, grown * sizeof(std::uint64_t));
    const std::size_t mask = grown - 1;
    for (std::size_t i = 0; i < capacity; ++i) {
        const std::uint64_t slot = slots_[i];
        if (slot == 0) continue;
        std::size_t j = static_cast<std::uint32_t>(slot >> 32) & mask;
        while (slots[j] != 0) j = (j + 1) & mask;
        slots[j] = slot;
    }
    releaseLarge(slots_, capacity * sizeof(std::uint64_t));
    slots_ = slots;
    mask_ = mask;
    return true;
}

}  // namespace qxini
