// POSIX side of opening a file to load it: stat first, then a non-blocking
// open whose descriptor is checked again before it becomes a stream, so that
// only a regular file is ever read.
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file.h"

namespace qxini::platform {
namespace {

ReadResult kindOf(const struct stat &info) {
    if (S_ISREG(info.st_mode)) return ReadResult::opened;
    return S_ISDIR(info.st_mode) ? ReadResult::folder : ReadResult::other;
}

}  // namespace

ReadResult openForReading(const char *path, std::FILE **stream, PathForm) {
    *stream = nullptr;
    struct stat named {};
    if (::stat(path, &named) != 0) return errno == ENAMETOOLONG ? ReadResult::tooLong : ReadResult::absent;
    if (const ReadResult kind = kindOf(named); kind != ReadResult::opened) return kind;
    if (fileFaultFires(FileOperation::openRead, path)) return ReadResult::refused;
    // The path may have changed between the two looks; the open never waits
    // (for a FIFO's writer) and the opened file is what counts.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? ReadResult::absent : ReadResult::refused;
    struct stat opened {};
    ReadResult result = ::fstat(fd, &opened) == 0 ? kindOf(opened) : ReadResult::refused;
    const int flags = ::fcntl(fd, F_GETFL);
    if (result == ReadResult::opened && (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0))
        result = ReadResult::refused;
    if (result == ReadResult::opened) *stream = ::fdopen(fd, "rb");
    if (*stream == nullptr) {
        ::close(fd);
        return result == ReadResult::opened ? ReadResult::refused : result;
    }
    return ReadResult::opened;
}

}  // namespace qxini::platform
