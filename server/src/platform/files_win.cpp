/*
 * Windows files and folders for the server stand-in: the 64-bit seek of a
 * stream, existence and access tests, creating folders and finding the executable.
 * Paths are in the system's 8-bit code page, so the A functions are used.
 */
#include "platform/platform.h"

#include <cstdio>
#include <io.h>
#include <windows.h>

namespace qx::platform {

bool seekStream(std::FILE *stream, int64_t offset)
{
    return _fseeki64(stream, offset, SEEK_SET) == 0;
}

bool pathExists(const char *path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }
bool pathReadable(const char *path) { return _access(path, 4) == 0; }

bool isDirectory(const char *path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool makeDir(const char *path, int)
{
    // Windows folders carry no POSIX permission bits.
    return CreateDirectoryA(path, nullptr) != 0;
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

bool isSeparator(char c) { return c == '/' || c == '\\'; }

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
