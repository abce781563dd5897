// POSIX side of writing files: exclusive creation through open(O_EXCL) whose
// descriptor, held by flock, becomes the stream; reclaiming the files of dead
// saves; rename over the target; the plain save's open and removal; fsync of
// the file and of its directory; permission bits and symbolic-link targets.
#include <cerrno>
#include <cstring>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file.h"
#include "qxini/ini.h"

namespace qxini::platform {
namespace {

// Links followed before giving up, as the system's own limit for lookups.
constexpr int maxLinkHops = 40;
constexpr mode_t newFileMode = 0666;  // the umask applies, as for fopen

// Room for any path a save handles: the room of a temporary file's path.
constexpr std::size_t pathRoom = INI_TEMP_PATH_SIZE;

// Writes the directory part of path ("." for a bare name, "/" for the root)
// into out, which has pathRoom bytes; false when it does not fit.
bool directoryOf(const char *path, char *out) {
    const char *slash = std::strrchr(path, '/');
    const char *text = slash == nullptr ? "." : path;
    const std::size_t length = slash == nullptr ? 1 : (slash == path ? 1 : static_cast<std::size_t>(slash - path));
    if (length + 1 > pathRoom) return false;
    std::memcpy(out, text, length);
    out[length] = '\0';
    return true;
}

void syncDirectoryOf(const char *path) {
    char directory[pathRoom];
    if (!directoryOf(path, directory)) return;
    const int fd = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Whether path still names the file open as fd.
bool namesFile(const char *path, int fd) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path, &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

}  // namespace

CreateResult createExclusive(const char *path, std::FILE **stream) {
    *stream = nullptr;
    if (fileFaultFires(FileOperation::create, path)) return CreateResult::failed;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newFileMode);
    if (fd < 0) return errno == EEXIST ? CreateResult::nameTaken : CreateResult::failed;
    // Between the creation and the lock another save may take this file for a
    // dead save's and remove it; only a file still at its name once held is ours.
    // Other saves hold a file only for a moment, so waiting for the lock is short.
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        if (namesFile(path, fd)) ::unlink(path);
        ::close(fd);
        return CreateResult::failed;
    }
    if (!namesFile(path, fd)) {
        ::close(fd);
        return CreateResult::lost;
    }
    *stream = fileFaultFires(FileOperation::makeStream, path) ? nullptr : ::fdopen(fd, "wb");
    if (*stream == nullptr) {
        ::close(fd);
        return CreateResult::noStream;
    }
    return CreateResult::created;
}

ReclaimResult reclaimStale(const char *path) {
    // Non-blocking and without following links, so no FIFO, device or link
    // placed at the name can hold the save up or send it elsewhere.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? ReclaimResult::reclaimed : ReclaimResult::other;
    struct stat info {};
    ReclaimResult result = ReclaimResult::other;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            result = errno == EWOULDBLOCK ? ReclaimResult::live : ReclaimResult::other;
        } else {
            // Held now, the file cannot change hands; the name may already
            // belong to a newer file (its saver renamed this one away), which
            // must stay.
            if (namesFile(path, fd)) ::unlink(path);
            result = ReclaimResult::reclaimed;
        }
    }
    ::close(fd);
    return result;
}

CreateResult probeNewFile(const char *path) {
    if (fileFaultFires(FileOperation::create, path)) return CreateResult::failed;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newFileMode);
    if (fd < 0) return errno == EEXIST ? CreateResult::nameTaken : CreateResult::failed;
    // Remove the name only while it still is the file made here, so a file
    // renamed into its place meanwhile by another save is left alone.
    if (namesFile(path, fd)) ::unlink(path);
    ::close(fd);
    return CreateResult::created;
}

UpdateResult openForUpdate(const char *path) {
    if (fileFaultFires(FileOperation::openUpdate, path)) return UpdateResult::refused;
    // Non-blocking, so a FIFO or device at the path cannot hold the save up.
    const int fd = ::open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? UpdateResult::absent : UpdateResult::refused;
    ::close(fd);
    return UpdateResult::opened;
}

bool replaceHeldFile(std::FILE *, const char *from, const char *to, bool writeThrough) {
    // POSIX renames an open file; the hold stays on it until the stream closes.
    if (fileFaultFires(FileOperation::rename, from) || ::rename(from, to) != 0) return false;
    // The new content already is on the disk; this makes the new name stick
    // too. The target is replaced whatever this reports.
    if (writeThrough) syncDirectoryOf(to);
    return true;
}

void discardHeldFile(std::FILE *stream, const char *path) {
    ::unlink(path);
    std::fclose(stream);
}

std::FILE *openForWriting(const char *path) {
    if (fileFaultFires(FileOperation::openWrite, path)) return nullptr;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, newFileMode);
    if (fd < 0) return nullptr;
    std::FILE *stream = ::fdopen(fd, "wb");
    if (stream == nullptr) ::close(fd);
    return stream;
}

bool removeFile(const char *path) { return !fileFaultFires(FileOperation::remove, path) && ::unlink(path) == 0; }

bool syncToDisk(std::FILE *stream) { return ::fsync(::fileno(stream)) == 0; }

void copyPermissions(const char *path, std::FILE *stream) {
    struct stat target {};
    if (::stat(path, &target) != 0) return;
    ::fchmod(::fileno(stream), target.st_mode & 0777);
}

bool resolveTarget(const char *path, char *out, std::size_t size) {
    char current[pathRoom];
    if (std::strlen(path) + 1 > sizeof current) return false;
    std::strcpy(current, path);
    for (int hop = 0; hop <= maxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(current, &info) != 0 || !S_ISLNK(info.st_mode)) {
            if (std::strlen(current) + 1 > size) return false;
            std::strcpy(out, current);
            return true;
        }
        char link[pathRoom];
        const ssize_t length = ::readlink(current, link, sizeof link);
        if (length < 0 || static_cast<std::size_t>(length) >= sizeof link) return false;
        link[length] = '\0';
        // A relative link is relative to the directory that holds the link.
        if (link[0] != '/' && std::strchr(current, '/') != nullptr) {
            char directory[pathRoom];
            if (!directoryOf(current, directory)) return false;
            const int joined = std::snprintf(current, sizeof current, "%s/%s", directory, link);
            if (joined < 0 || static_cast<std::size_t>(joined) >= sizeof current) return false;
        } else {
            std::strcpy(current, link);
        }
    }
    return false;
}

}  // namespace qxini::platform
