/* Collected-string helpers and the blanks of a configuration line, shared inside
 * the server stand-in. */
#ifndef QXSERVER_TEXT_H
#define QXSERVER_TEXT_H

#include <cstdarg>
#include <string_view>

namespace qx {

// Some editors begin a configuration file with it; the parser skips it.
constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";

// A blank of a configuration line: a space or a tab, nothing else.
constexpr bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// text without the blanks at its start and its end.
constexpr std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// A collected, NUL-terminated copy of text; none when out of memory.
char *cloneText(std::string_view text);
// A collected printf-style text; none when out of memory.
char *formatText(const char *format, va_list args);

}  // namespace qx

#endif
