// Windows: a file handle of ours becomes a C stream, for the read and the
// write side alike. Included only by the Windows platform files.
#ifndef QXINI_PLATFORM_HANDLE_STREAM_WIN_H
#define QXINI_PLATFORM_HANDLE_STREAM_WIN_H

#include <cstdint>
#include <cstdio>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace qxini::platform {

// The stream over handle (opened with flags, _O_RDONLY or _O_WRONLY, and the
// matching mode, "rb" or "wb"), which then owns the handle; none when the
// handle cannot become one, and then the handle is closed.
inline std::FILE *streamFromHandle(HANDLE handle, int flags, const char *mode) {
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        return nullptr;
    }
    std::FILE *stream = ::_fdopen(fd, mode);
    if (stream == nullptr) ::_close(fd);  // closes the handle as well
    return stream;
}

}  // namespace qxini::platform

#endif
