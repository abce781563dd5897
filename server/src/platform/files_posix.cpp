/*
 * POSIX files and folders for the server stand-in: reading the configuration,
 * existence and access tests, creating folders and finding the executable.
 */
#include "platform/platform.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <new>

namespace qx::platform {

struct File {
    FILE *stream;
};

File *openForReading(const char *path)
{
    struct stat info {};
    if (stat(path, &info) != 0 || S_ISDIR(info.st_mode)) {
        return nullptr;
    }
    FILE *stream = std::fopen(path, "rb");
    return stream ? new (std::nothrow) File{stream} : nullptr;
}

size_t read(File *file, char *buffer, size_t size, bool *failed)
{
    size_t count = std::fread(buffer, 1, size, file->stream);
    *failed = count == 0 && std::ferror(file->stream);
    return count;
}

bool seek(File *file, int64_t offset)
{
    std::clearerr(file->stream);
    return fseeko(file->stream, static_cast<off_t>(offset), SEEK_SET) == 0;
}

void close(File *file)
{
    if (file) {
        std::fclose(file->stream);
        delete file;
    }
}

bool pathExists(const char *path) { return access(path, F_OK) == 0; }
bool pathReadable(const char *path) { return access(path, R_OK) == 0; }

bool isDirectory(const char *path)
{
    struct stat info {};
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool makeDir(const char *path, int permissions)
{
    return mkdir(path, static_cast<mode_t>(permissions)) == 0;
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

bool isSeparator(char c) { return c == '/'; }
bool isAbsolute(const char *path) { return path && path[0] == '/'; }

}  // namespace qx::platform
