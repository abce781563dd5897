/* Collected-string helpers shared inside the server stand-in. */
#ifndef QXSERVER_TEXT_H
#define QXSERVER_TEXT_H

#include <cstdarg>
#include <string_view>

namespace qx {

// A collected, NUL-terminated copy of text; none when out of memory.
char *cloneText(std::string_view text);
// A collected printf-style text; none when out of memory.
char *formatText(const char *format, va_list args);

}  // namespace qx

#endif
