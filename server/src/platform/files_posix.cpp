/*
 * POSIX files and folders for the server stand-in: opening regular files
 * only, the 64-bit seek of a stream, existence and access tests, creating
 * folders (or telling whether one could be) and finding the executable.
 */
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace qx::platform {

bool seekStream(std::FILE *stream, int64_t offset)
{
    return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
}

std::FILE *openRegularStream(const char *path)
{
    // Non-blocking, so a FIFO without a writer cannot hold the open up; the
    // opened file itself is checked, whatever the path named a moment before.
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat info {};
    int flags = fcntl(fd, F_GETFL);
    std::FILE *stream = nullptr;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) {
        stream = fdopen(fd, "rb");
    }
    if (!stream) {
        ::close(fd);
    }
    return stream;
}

bool pathExists(const char *path)
{
    return access(path, F_OK) == 0;
}
bool pathReadable(const char *path)
{
    return access(path, R_OK) == 0;
}

bool isDirectory(const char *path)
{
    struct stat info {};
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool isRegularFile(const char *path)
{
    struct stat info {};
    return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

bool makeDir(const char *path, int permissions, std::string *reason)
{
    if (mkdir(path, static_cast<mode_t>(permissions)) == 0) {
        return true;
    }
    *reason = std::strerror(errno);
    return false;
}

bool mayCreateIn(const char *dir, std::string *reason)
{
    // Creating an entry needs the right to write the folder and to search it.
    if (access(dir, W_OK | X_OK) == 0) {
        return true;
    }
    *reason = std::strerror(errno);
    return false;
}

std::string notAFolderReason()
{
    return std::strerror(ENOTDIR);
}

std::string executableDir()
{
    char buffer[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) {
        return "";
    }
    std::string path(buffer, static_cast<size_t>(length));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : (slash == 0 ? "/" : path.substr(0, slash));
}

bool isSeparator(char c)
{
    return c == '/';
}
bool isAbsolute(const char *path)
{
    return path && path[0] == '/';
}

}  // namespace qx::platform
