/*
 * The console on POSIX systems: a terminal shows ANSI colours unless it says
 * it is "dumb"; folder lists are separated by ":".
 */
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "platform/console.h"

namespace qxconf::platform {

bool stderrShowsColour()
{
    const char *term = std::getenv("TERM");
    return isatty(STDERR_FILENO) && !(term && std::strcmp(term, "dumb") == 0);
}

char pathListSeparator()
{
    return ':';
}

}  // namespace qxconf::platform
