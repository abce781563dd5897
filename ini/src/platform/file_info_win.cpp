// Windows answer to "does a file exist at this path, and when was it last
// written": FindFirstFileA, the time being the FILETIME's 64 bits.
#include <windows.h>

#include <cstring>

#include "platform/file.h"

namespace qxini::platform {

FileInfo lookUpFile(const char *path) {
    FileInfo info;
    // FindFirstFileA takes a pattern: a wildcard would report some other
    // file, and no real file name contains one.
    if (path == nullptr || path[0] == '\0' || std::strpbrk(path, "*?") != nullptr) return info;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE) return info;
    FindClose(search);
    info.exists = true;
    info.lastWriteTime =
        (static_cast<std::uint64_t>(found.ftLastWriteTime.dwHighDateTime) << 32) | found.ftLastWriteTime.dwLowDateTime;
    return info;
}

}  // namespace qxini::platform
