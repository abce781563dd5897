/*
 * The console on Windows: colours need the console's virtual-terminal mode,
 * which is switched on here; folder lists are separated by ";".
 */
#include <windows.h>

#include "platform/console.h"

namespace qxconf::platform {

bool stderrShowsColour()
{
    HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) {
        return false;  // not a console: a pipe or a file
    }
    return SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

char pathListSeparator()
{
    return ';';
}

}  // namespace qxconf::platform
