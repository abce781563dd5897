/*
 * Windows files and folders for the server stand-in: opening disk files only,
 * the 64-bit seek of a stream, existence and access tests, creating folders
 * (or telling whether one could be) and finding the executable.
 * Paths are in the system's 8-bit code page, so the A functions are used.
 */
#include "platform/platform.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <windows.h>

namespace qx::platform {

bool seekStream(std::FILE *stream, int64_t offset)
{
    return _fseeki64(stream, offset, SEEK_SET) == 0;
}

namespace {

// A handle with the access asked for when path names a disk file (no folder,
// device such as NUL or CON, or pipe); INVALID_HANDLE_VALUE otherwise. No
// access at all still tells the kind of a file that another handle locks.
HANDLE openDiskFile(const char *path, DWORD access)
{
    HANDLE handle = CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

}  // namespace

std::FILE *openRegularStream(const char *path)
{
    HANDLE handle = openDiskFile(path, GENERIC_READ);
    if (handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE *stream = _fdopen(fd, "rb");
    if (!stream) {
        _close(fd);
    }
    return stream;
}

bool isRegularFile(const char *path)
{
    HANDLE handle = openDiskFile(path, 0);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(handle);
    return true;
}

bool pathExists(const char *path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}
bool pathReadable(const char *path)
{
    return _access(path, 4) == 0;
}

bool isDirectory(const char *path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

// The system's text for an error code, without its closing full stop.
std::string systemText(DWORD code)
{
    char text[512] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                  sizeof text, nullptr);
    // The system's texts end with a full stop and a line break.
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == '.')) {
        text[--length] = '\0';
    }
    return length > 0 ? std::string(text, length) : "Windows error " + std::to_string(code);
}

}  // namespace

bool makeDir(const char *path, int, std::string *reason)
{
    // Windows folders carry no POSIX permission bits.
    if (CreateDirectoryA(path, nullptr) != 0) {
        return true;
    }
    *reason = systemText(GetLastError());
    return false;
}

std::string notAFolderReason()
{
    // What CreateDirectory says of a path through a file.
    return systemText(ERROR_PATH_NOT_FOUND);
}

bool mayCreateIn(const char *dir, std::string *reason)
{
    // Access lists cannot be judged without trying; a folder that is one will do.
    if (isDirectory(dir)) {
        return true;
    }
    *reason = "it is not a folder";
    return false;
}

std::string executableDir()
{
    char buffer[MAX_PATH + 1];
    DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    if (length == 0 || length >= sizeof buffer) {
        return "";
    }
    std::string path(buffer, length);
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool isAbsolute(const char *path)
{
    if (!path || !path[0]) {
        return false;
    }
    if (isSeparator(path[0])) {
        return true;
    }
    bool letter = (path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z');
    return letter && path[1] == ':' && isSeparator(path[2]);
}

}  // namespace qx::platform
