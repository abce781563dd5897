/*
 * The texts of a parse's records in large blocks of characters instead of one
 * allocation each; the few texts that repeat on every line (the file, the
 * calling directive, a directive's name) are kept once.
 */
#ifndef QXSERVER_TEXT_ARENA_H
#define QXSERVER_TEXT_ARENA_H

#include <cstddef>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace qx {

class TextArena {
public:
    // A NUL-terminated copy of text that stays in place until clear(). Throws
    // std::bad_alloc when out of memory, and then keeps nothing.
    const char *keep(std::string_view text);
    // keep(), but a text equal to one kept before by keepShared gives that copy.
    const char *keepShared(std::string_view text);
    void clear();

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    char *next_ = nullptr;  // free room of the newest block
    size_t room_ = 0;
    std::unordered_set<std::string_view> shared_;  // views of kept copies
};

}  // namespace qx

#endif
