// Windows answer to "does a file exist at this path, and when was it last
// written": FindFirstFileW on the widened path, the time being the FILETIME's
// 64 bits.
#include <windows.h>

#include "platform/file.h"
#include "platform/wide_path_win.h"

namespace qxini::platform {

FileInfo lookUpFile(const char *path, PathForm form) {
    FileInfo info;
    if (path == nullptr || path[0] == '\0') return info;
    const WidePath wide = widen(path, form);
    // FindFirstFileW takes a pattern: a wildcard would report some other
    // file, and no real file name contains one.
    if (!wide || hasWildcard(wide)) return info;
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW(wide.text, &found);
    if (search == INVALID_HANDLE_VALUE) return info;
    ::FindClose(search);
    info.exists = true;
    info.lastWriteTime =
        (static_cast<std::uint64_t>(found.ftLastWriteTime.dwHighDateTime) << 32) | found.ftLastWriteTime.dwLowDateTime;
    return info;
}

}  // namespace qxini::platform
