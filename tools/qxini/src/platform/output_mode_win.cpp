// Windows: the C runtime's text mode writes LF as CR LF, so a diff whose lines
// end in LF would arrive with CR LF; binary mode passes the bytes as they are.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>

#include "platform/output_mode.h"

namespace qxini_tool {

void useByteForByteOutput() {
    std::cout.flush();
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace qxini_tool
