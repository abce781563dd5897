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

// Another process reading the target, or saving over it, makes a replacing
// move or an open for update fail for a moment; these retries outlast that.
constexpr int busyTries = 50;
constexpr DWORD busyRetryMilliseconds = 10;

bool busy(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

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

UpdateResult openForUpdate(const char *path) {
    for (int attempt = 1;; ++attempt) {
        // Sharing everything, so this check never blocks another save's move.
        HANDLE handle = ::CreateFileA(path, GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle);
            return UpdateResult::opened;
        }
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return UpdateResult::absent;
        if (attempt == busyTries || !busy(error)) return UpdateResult::refused;
        ::Sleep(busyRetryMilliseconds);
    }
}

bool replaceFile(const char *from, const char *to, bool writeThrough) {
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | (writeThrough ? MOVEFILE_WRITE_THROUGH : 0);
    for (int attempt = 1;; ++attempt) {
        if (::MoveFileExA(from, to, flags)) return true;
        const DWORD error = ::GetLastError();
        if (attempt == busyTries || (error != ERROR_ACCESS_DENIED && !busy(error))) return false;
        ::Sleep(busyRetryMilliseconds);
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
