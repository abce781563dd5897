/*
 * The records' block store of texts: a text goes at the end of the newest
 * block, a long one into a block of its own.
 */
#include "text_arena.h"

#include <cstring>

namespace qx {
namespace {

constexpr size_t blockSize = 64 * 1024;
// Longer texts take a block of their own so that they waste no room of a shared one.
constexpr size_t ownBlockFrom = blockSize / 8;

}  // namespace

const char *TextArena::keep(std::string_view text)
{
    const size_t need = text.size() + 1;
    char *copy = nullptr;
    // A block whose push fails is freed with its owner, and nothing changed.
    if (need >= ownBlockFrom) {
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(need));
        copy = blocks_.back().get();
    } else {
        if (need > room_) {
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(blockSize));
            next_ = blocks_.back().get();
            room_ = blockSize;
        }
        copy = next_;
        next_ += need;
        room_ -= need;
    }
    if (!text.empty()) {
        std::memcpy(copy, text.data(), text.size());
    }
    copy[text.size()] = '\0';
    return copy;
}

const char *TextArena::keepShared(std::string_view text)
{
    auto found = shared_.find(text);
    if (found != shared_.end()) {
        return found->data();
    }
    const char *copy = keep(text);
    shared_.emplace(copy, text.size());
    return copy;
}

void TextArena::clear()
{
    shared_.clear();
    blocks_.clear();
    next_ = nullptr;
    room_ = 0;
}

}  // namespace qx
