// Character tests shared by the parsing code. They are the tests of the C
// locale, written out: white space is space, tab, LF, VT, FF and CR; only the
// ASCII letters have an upper case; bytes 0x80-0xFF are never letters, blanks
// or digits, whatever locale the program has set.
#ifndef QXINI_TEXT_H
#define QXINI_TEXT_H

#include <string_view>

namespace qxini {

inline bool isSpace(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u == ' ' || (u >= '\t' && u <= '\r');
}
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline int upper(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'a' && u <= 'z' ? u - ('a' - 'A') : u;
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

}  // namespace qxini

#endif
