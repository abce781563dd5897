// Character tests shared by the parsing code: ASCII rules, the same as the
// standard tests in the C locale, whatever locale the host program has set
// (the locale is process-wide and may change under a running parse). Bytes
// 0x80-0xFF are never blanks, digits or letters.
#ifndef QXINI_TEXT_H
#define QXINI_TEXT_H

#include <string_view>

namespace qxini {

// Space, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
// The upper-case form of an ASCII letter; any other byte, as an unsigned value, unchanged.
constexpr int upper(char c) {
    const int byte = static_cast<unsigned char>(c);
    return byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte;
}

inline std::string_view trimLeft(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    return text;
}
inline std::string_view trimRight(std::string_view text) {
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}
inline std::string_view trim(std::string_view text) { return trimRight(trimLeft(text)); }

// Pieces of a text at positions the caller knows to be in range. substr would
// check them again and, for its exception, pull the C++ runtime into every
// program that links the library.
inline std::string_view head(std::string_view text, std::size_t length) { return {text.data(), length}; }
inline std::string_view tail(std::string_view text, std::size_t from) {
    return {text.data() + from, text.size() - from};
}

}  // namespace qxini

#endif
