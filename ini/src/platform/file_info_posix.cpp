// POSIX answer to "does a file exist at this path, and when was it last
// written": stat, with the time in microseconds since the epoch.
#include <sys/stat.h>

#include "platform/file.h"

namespace qxini::platform {

FileInfo lookUpFile(const char *path, PathForm) {
    FileInfo info;
    struct stat status {};
    if (path == nullptr || path[0] == '\0' || stat(path, &status) != 0) return info;
    info.exists = true;
    const auto seconds = static_cast<std::uint64_t>(status.st_mtim.tv_sec);
    const auto nanoseconds = static_cast<std::uint64_t>(status.st_mtim.tv_nsec);
    info.lastWriteTime = seconds * 1000000u + nanoseconds / 1000u;
    return info;
}

}  // namespace qxini::platform
