// POSIX side of the save lock: flock on the target file itself, or on its
// folder while the target does not exist. The rename of a save replaces the
// target's inode, so a lock taken on an inode that is no longer the target
// is let go and taken again on the new one. A process that dies drops its
// flock with its descriptors, so nothing a crash leaves can block a save.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/lock.h"

namespace qxini::platform {
namespace {

std::string folderOf(const std::string &path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether fd still stands for what is at path: the target's inode, or (for
// the folder's lock) a folder in which the target still does not exist.
bool stillCurrent(int fd, const std::string &path, bool onFolder) {
    struct stat now;
    const bool exists = ::stat(path.c_str(), &now) == 0;
    if (onFolder) return !exists;
    struct stat held;
    return exists && ::fstat(fd, &held) == 0 && held.st_dev == now.st_dev && held.st_ino == now.st_ino;
}

}  // namespace

SaveLock::~SaveLock() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool SaveLock::take(const char *target, PathForm) {
    const std::string path(target);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(saveLockWaitMilliseconds);
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        bool onFolder = false;
        bool anyFile = false;  // the folder's lock stands for whatever is there
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            onFolder = true;
            anyFile = errno != ENOENT;
            fd = ::open(folderOf(path).c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
        }
        // Nothing to lock on: the save goes on unlocked, as it would have.
        if (fd < 0) return true;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (anyFile || stillCurrent(fd, path, onFolder)) {
                handle_ = fd;
                return true;
            }
            ::close(fd);
            continue;
        }
        const int error = errno;
        ::close(fd);
        if (error != EWOULDBLOCK && error != EINTR) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(pause);
        if (pause < std::chrono::milliseconds(5)) pause *= 2;
    }
}

}  // namespace qxini::platform
