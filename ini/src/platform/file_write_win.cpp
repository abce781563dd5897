// Windows side of writing files: exclusive creation with CreateFileA whose
// handle becomes the stream, MoveFileExA over the target, FlushFileBuffers on
// the handle behind a stream.
#include <cstring>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/file.h"

namespace qxini::platform {
namespace {

// A reader holding the target open makes a replacing move fail for a moment;
// these retries outlast such a short read.
constexpr int moveTries = 50;
constexpr DWORD moveRetryMilliseconds = 10;

bool nameTaken(DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

}  // namespace

CreateResult createExclusive(const char *path, std::FILE **stream) {
    *stream = nullptr;
    HANDLE handle = ::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nameTaken(::GetLastError()) ? CreateResult::nameTaken : CreateResult::failed;
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        return CreateResult::noStream;
    }
    *stream = ::_fdopen(fd, "wb");
    if (*stream == nullptr) {
        ::_close(fd);  // closes the handle as well
        return CreateResult::noStream;
    }
    return CreateResult::created;
}

CreateResult probeNewFile(const char *path) {
    // Deleted when the handle closes, so no name-based removal can hit a file
    // that another save put in its place.
    HANDLE handle = ::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nameTaken(::GetLastError()) ? CreateResult::nameTaken : CreateResult::failed;
    ::CloseHandle(handle);
    return CreateResult::created;
}

bool replaceFile(const char *from, const char *to, bool writeThrough) {
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | (writeThrough ? MOVEFILE_WRITE_THROUGH : 0);
    for (int attempt = 1;; ++attempt) {
        if (::MoveFileExA(from, to, flags)) return true;
        const DWORD error = ::GetLastError();
        if (attempt == moveTries || (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION))
            return false;
        ::Sleep(moveRetryMilliseconds);
    }
}

bool syncToDisk(std::FILE *stream) {
    const intptr_t handle = ::_get_osfhandle(::_fileno(stream));
    if (handle == -1) return false;
    return ::FlushFileBuffers(reinterpret_cast<HANDLE>(handle)) != 0;
}

// Windows files carry no permission bits worth copying; the new file gets the
// directory's inherited security, as any new file there would.
void copyPermissions(const char *, std::FILE *) {}

// Paths are taken as they are; a save replaces whatever is at the path.
bool resolveTarget(const char *path, char *out, std::size_t size) {
    const std::size_t length = std::strlen(path);
    if (length + 1 > size) return false;
    std::memcpy(out, path, length + 1);
    return true;
}

}  // namespace qxini::platform
