// Character tests shared by the parsing code: the standard tests of the
// unsigned byte, so bytes 0x80-0xFF are never taken for negative values.
#ifndef QXINI_TEXT_H
#define QXINI_TEXT_H

#include <cctype>
#include <string_view>

namespace qxini {

inline bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
inline bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
inline int upper(char c) { return std::toupper(static_cast<unsigned char>(c)); }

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
inline std::string_view head(std::string_view text, std::size_t length) {
    return {text.data(), length};
}
inline std::string_view tail(std::string_view text, std::size_t from) {
    return {text.data() + from, text.size() - from};
}

}  // namespace qxini

#endif
