// Names eight bytes at a time: ASCII upper-casing of a whole word, the hash,
// equality and sort prefix of a name as the document's comparators see it
// (folded, or byte for byte when the document is case-sensitive).
#ifndef QXINI_FOLD_H
#define QXINI_FOLD_H

#include <cstdint>
#include <cstring>
#include <string_view>

namespace qxini {

constexpr std::uint64_t onePerByte = 0x0101010101010101ull;
constexpr std::uint64_t highBitPerByte = 0x8080808080808080ull;

// Every byte 'a'..'z' of the word made upper case, all others unchanged.
inline std::uint64_t upperWord(std::uint64_t word) {
    const std::uint64_t low7 = word & ~highBitPerByte;
    const std::uint64_t atLeastA = low7 + (0x80 - 'a') * onePerByte;
    const std::uint64_t aboveZ = low7 + (0x80 - 'z' - 1) * onePerByte;
    const std::uint64_t lower = atLeastA & ~aboveZ & ~word & highBitPerByte;
    return word ^ (lower >> 2);
}

// The n (< 8) bytes at text as the low bytes of a word, the rest zero.
inline std::uint64_t loadPartial(const char *text, std::size_t n) {
    std::uint64_t word = 0;
    std::memcpy(&word, text, n);
    return word;
}

inline std::uint64_t loadWord(const char *text) {
    std::uint64_t word;
    std::memcpy(&word, text, sizeof word);
    return word;
}

// A hash of the name that equal names (by the comparator chosen) share.
inline std::uint64_t hashName(std::string_view name, bool caseSensitive) {
    std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ name.size();
    std::size_t i = 0;
    for (; i + 8 <= name.size(); i += 8) {
        std::uint64_t word = loadWord(name.data() + i);
        if (!caseSensitive) word = upperWord(word);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    }
    std::uint64_t word = loadPartial(name.data() + i, name.size() - i);
    if (!caseSensitive) word = upperWord(word);
    hash = (hash ^ word) * 0xC4CEB9FE1A85EC53ull;
    return hash ^ (hash >> 29);
}

// Whether two names of the same length n are equal, folded or exactly.
inline bool sameName(const char *a, const char *b, std::size_t n, bool caseSensitive) {
    if (caseSensitive) return std::memcmp(a, b, n) == 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        if (upperWord(loadWord(a + i)) != upperWord(loadWord(b + i))) return false;
    }
    return upperWord(loadPartial(a + i, n - i)) == upperWord(loadPartial(b + i, n - i));
}

// The first eight bytes of the name (folded unless caseSensitive) as a number
// that orders like the bytes themselves; shorter names are padded with zeros.
inline std::uint64_t sortPrefix(const char *name, bool caseSensitive) {
    std::uint64_t prefix = 0;
    for (int i = 0; i < 8 && name[i] != '\0'; ++i) {
        auto byte = static_cast<unsigned char>(name[i]);
        if (!caseSensitive && byte >= 'a' && byte <= 'z') byte = static_cast<unsigned char>(byte - ('a' - 'A'));
        prefix |= static_cast<std::uint64_t>(byte) << (56 - 8 * i);
    }
    return prefix;
}

}  // namespace qxini

#endif
