/*
 * POSIX rights for a would-be save: writing and searching the folder, writing
 * the file, as access() judges them for this process (root passes them all).
 */
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/writable.h"

namespace qxconf::platform {

bool mayCreateIn(const std::string &folder, std::string *reason)
{
    struct stat info {};
    if (stat(folder.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
        *reason = notAFolderReason();
        return false;
    }
    if (access(folder.c_str(), W_OK | X_OK) == 0) {
        return true;
    }
    *reason = std::strerror(errno);
    return false;
}

bool mayReplace(const std::string &file, std::string *reason)
{
    if (access(file.c_str(), W_OK) == 0) {
        return true;
    }
    *reason = std::strerror(errno);
    return false;
}

std::string notAFolderReason()
{
    return std::strerror(ENOTDIR);
}

}  // namespace qxconf::platform
