// POSIX side of writing files: exclusive creation through open(O_EXCL) whose
// descriptor, held by flock and marked by the sticky bit, becomes the stream; reclaiming the files of dead saves; rename over the target and fsync
// of its folder; the plain save's open and removal; fsync of the file; owner,
// group and permission bits; the one spelling of a target's path.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// The mark of a file that a save made and has not renamed yet: the sticky
// bit, which means nothing on a regular file on Linux and which no user's own
// file at a temporary name has. Being part of the mode it is there from the
// file's creation (open's mode), on every file system that keeps modes.
constexpr mode_t saveMark = S_ISVTX;

bool markedAsSave(const struct stat &info) { return (info.st_mode & saveMark) != 0; }

// False only when the folder's sync failed; a folder the process may not open
// for reading (it may still write into it) and a file system that cannot sync
// a folder have nothing this process could force.
bool syncDirectoryOf(const char *path) {
    char directory[pathRoom];
    if (!directoryOf(path, directory)) return true;
    if (fileFaultFires(FileOperation::syncFolder, path)) return false;
    const int fd = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    ::close(fd);
    return synced;
}

// Writes the canonical folder of path (symbolic links and "." and ".." resolved
// by the system, as it resolves them) and path's file name into out.
ResolveResult canonicalPath(const char *path, char *out, std::size_t size) {
    char directory[pathRoom];
    if (!directoryOf(path, directory)) return ResolveResult::tooLong;
    const char *slash = std::strrchr(path, '/');
    const char *name = slash == nullptr ? path : slash + 1;
    char *folder = ::realpath(directory, nullptr);
    if (folder == nullptr) return errno == ENAMETOOLONG ? ResolveResult::tooLong : ResolveResult::failed;
    // The root alone already ends in its separator.
    const char *separator = std::strcmp(folder, "/") == 0 ? "" : "/";
    const int length = std::snprintf(out, size, "%s%s%s", folder, separator, name);
    std::free(folder);
    return length >= 0 && static_cast<std::size_t>(length) < size ? ResolveResult::resolved : ResolveResult::tooLong;
}

// What a failed exclusive creation reports for errno.
CreateResult creationFailure(int error) {
    if (error == EEXIST) return CreateResult::nameTaken;
    return error == ENAMETOOLONG ? CreateResult::tooLong : CreateResult::failed;
}

// Whether path still names the file open as fd.
bool namesFile(const char *path, int fd) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path, &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

}  // namespace

CreateResult createExclusive(const char *path, std::FILE **stream, PathForm) {
    *stream = nullptr;
    if (fileFaultFires(FileOperation::create, path)) return CreateResult::failed;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newFileMode | saveMark);
    if (fd < 0) return creationFailure(errno);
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

ReclaimResult reclaimStale(const char *path, bool markedOnly, PathForm) {
    // Non-blocking and without following links, so no FIFO, device or link
    // placed at the name can hold the save up or send it elsewhere.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? ReclaimResult::reclaimed : ReclaimResult::other;
    struct stat info {};
    ReclaimResult result = ReclaimResult::other;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            result = errno == EWOULDBLOCK ? ReclaimResult::live : ReclaimResult::other;
        } else if (markedOnly && !markedAsSave(info)) {
            result = ReclaimResult::other;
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

CreateResult probeNewFile(const char *path, PathForm) {
    if (fileFaultFires(FileOperation::create, path)) return CreateResult::failed;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newFileMode);
    if (fd < 0) return creationFailure(errno);
    // Remove the name only while it still is the file made here, so a file
    // renamed into its place meanwhile by another save is left alone.
    if (namesFile(path, fd)) ::unlink(path);
    ::close(fd);
    return CreateResult::created;
}

UpdateResult openForUpdate(const char *path, PathForm) {
    if (fileFaultFires(FileOperation::openUpdate, path)) return UpdateResult::refused;
    // Non-blocking, so a FIFO or device at the path cannot hold the save up.
    const int fd = ::open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENAMETOOLONG) return UpdateResult::tooLong;
        return errno == ENOENT ? UpdateResult::absent : UpdateResult::refused;
    }
    ::close(fd);
    return UpdateResult::opened;
}

ReplaceResult replaceHeldFile(std::FILE *stream, const char *from, const char *to, PathForm) {
    // POSIX renames an open file; the hold stays on it until the stream closes.
    if (fileFaultFires(FileOperation::rename, from) || ::rename(from, to) != 0) return ReplaceResult::failed;
    // Only now is the mark dropped: until the rename it tells a dead save's
    // file, and a kill just here leaves it on the target, where it means
    // nothing (and the target's next replacement does not take it over).
    struct stat renamed {};
    const int fd = ::fileno(stream);
    if (::fstat(fd, &renamed) == 0) ::fchmod(fd, renamed.st_mode & 0777);
    // The new content already is on the disk; this makes the new name stick
    // too. The target is replaced whatever this reports.
    return syncDirectoryOf(to) ? ReplaceResult::replaced : ReplaceResult::notDurable;
}

void discardHeldFile(std::FILE *stream, const char *path) {
    ::unlink(path);
    std::fclose(stream);
}

CreateResult openForWriting(const char *path, std::FILE **stream, PathForm) {
    *stream = nullptr;
    if (fileFaultFires(FileOperation::openWrite, path)) return CreateResult::failed;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, newFileMode);
    if (fd < 0) return errno == ENAMETOOLONG ? CreateResult::tooLong : CreateResult::failed;
    *stream = ::fdopen(fd, "wb");
    if (*stream != nullptr) return CreateResult::created;
    ::close(fd);
    return CreateResult::failed;
}

bool removeFile(const char *path, PathForm) {
    return !fileFaultFires(FileOperation::remove, path) && ::unlink(path) == 0;
}

bool syncToDisk(std::FILE *stream) { return ::fsync(::fileno(stream)) == 0; }

void copyOwnerAndMode(const char *path, std::FILE *stream, PathForm) {
    struct stat target {};
    if (::stat(path, &target) != 0) return;
    const int fd = ::fileno(stream);
    // The owner first: a change of owner may clear bits that the mode then sets.
    // Any failure leaves the owner to the process; only the group may still go.
    if (fileFaultFires(FileOperation::changeOwner, path) || ::fchown(fd, target.st_uid, target.st_gid) != 0)
        ::fchown(fd, static_cast<uid_t>(-1), target.st_gid);
    ::fchmod(fd, (target.st_mode & 0777) | saveMark);
}

ResolveResult resolveTarget(const char *path, char *out, std::size_t size, PathForm) {
    char current[pathRoom];
    if (std::strlen(path) + 1 > sizeof current) return ResolveResult::tooLong;
    std::strcpy(current, path);
    for (int hop = 0; hop <= maxLinkHops; ++hop) {
        struct stat info {};
        const int looked = ::lstat(current, &info);
        if (looked != 0 && errno == ENAMETOOLONG) return ResolveResult::tooLong;
        if (looked != 0 || !S_ISLNK(info.st_mode)) return canonicalPath(current, out, size);
        char link[pathRoom];
        const ssize_t length = ::readlink(current, link, sizeof link);
        if (length < 0 || static_cast<std::size_t>(length) >= sizeof link) return ResolveResult::failed;
        link[length] = '\0';
        // A relative link is relative to the directory that holds the link.
        if (link[0] != '/' && std::strchr(current, '/') != nullptr) {
            char directory[pathRoom];
            if (!directoryOf(current, directory)) return ResolveResult::tooLong;
            const int joined = std::snprintf(current, sizeof current, "%s/%s", directory, link);
            if (joined < 0 || static_cast<std::size_t>(joined) >= sizeof current) return ResolveResult::tooLong;
        } else {
            std::strcpy(current, link);
        }
    }
    return ResolveResult::failed;
}

}  // namespace qxini::platform
