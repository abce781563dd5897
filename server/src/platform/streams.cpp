/*
 * Reading files through C streams: the part of the platform's file layer that
 * is the same everywhere. Only the opening of a regular file
 * (openRegularStream) and the 64-bit seek (seekStream) come from the platform files.
 */
#include <cstdio>
#include <new>

#include "platform/platform.h"

namespace qx::platform {

struct File {
    std::FILE *stream;
};

File *openForReading(const char *path)
{
    if (!path) {
        return nullptr;
    }
    std::FILE *stream = openRegularStream(path);
    if (!stream) {
        return nullptr;
    }
    File *file = new (std::nothrow) File{stream};
    if (!file) {
        std::fclose(stream);
    }
    return file;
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
    return seekStream(file->stream, offset);
}

void close(File *file)
{
    if (file) {
        std::fclose(file->stream);
        delete file;
    }
}

}  // namespace qx::platform
