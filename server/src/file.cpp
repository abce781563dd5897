/*
 * Buffered line reading of the configuration file. The buffer remembers the
 * file offset of its first byte, so the logical position is exact however far
 * ahead the reading has gone, and a rewind inside the buffer costs no read.
 */
#include "file.h"

#include <cstring>
#include <vector>

#include "memory.h"
#include "platform/platform.h"

struct MprFile {
    static constexpr size_t bufferSize = 64 * 1024;

    explicit MprFile(qx::platform::File *opened) : handle(opened), buffer(bufferSize) {}
    ~MprFile() { qx::platform::close(handle); }
    void manage() {}

    int64_t position() const { return bufferStart + static_cast<int64_t>(bufferPos); }

    // Makes more bytes available; false at the end of the file or on error.
    bool fill(bool *failed)
    {
        bufferStart += static_cast<int64_t>(bufferLength);
        bufferPos = 0;
        bufferLength = handle ? qx::platform::read(handle, buffer.data(), buffer.size(), failed) : 0;
        return bufferLength > 0;
    }

    qx::platform::File *handle;
    std::vector<char> buffer;
    int64_t bufferStart = 0;  // file offset of buffer[0]
    size_t bufferPos = 0;
    size_t bufferLength = 0;
};

namespace qx {

int openConfigFile(const char *path, MprFile **file)
{
    *file = nullptr;
    platform::File *handle = platform::openForReading(path);
    if (!handle) {
        return MA_ERR_CANT_READ;
    }
    *file = allocObject<MprFile>(handle);
    if (!*file) {
        platform::close(handle);
        return MA_ERR_MEMORY;
    }
    return 0;
}

void closeConfigFile(MprFile *file)
{
    if (file && file->handle) {
        platform::close(file->handle);
        file->handle = nullptr;
        file->bufferLength = file->bufferPos = 0;
    }
}

LineRead readLine(MprFile *file, std::string &line, size_t maxLength)
{
    line.clear();
    bool any = false, failed = false;
    for (;;) {
        if (file->bufferPos >= file->bufferLength && !file->fill(&failed)) {
            if (failed) {
                return LineRead::failed;
            }
            break;
        }
        const char *start = file->buffer.data() + file->bufferPos;
        size_t available = file->bufferLength - file->bufferPos;
        const void *newline = std::memchr(start, '\n', available);
        size_t take = newline ? static_cast<size_t>(static_cast<const char *>(newline) - start) : available;
        any = true;
        if (line.size() + take > maxLength) {
            // Reading stops here: a file without line breaks (such as
            // /dev/zero) would otherwise be read without end.
            line.clear();
            return LineRead::tooLong;
        }
        line.append(start, take);
        file->bufferPos += take;
        if (newline) {
            file->bufferPos++;
            break;
        }
    }
    if (!any) {
        return LineRead::end;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return LineRead::ok;
}

}  // namespace qx

int64_t mprSeekFile(MprFile *file, int whence, int64_t offset)
{
    if (!qx::isCollected(file) || !file->handle) {
        return -1;
    }
    int64_t target;
    if (whence == MPR_SEEK_CUR) {
        target = file->position() + offset;
    } else if (whence == MPR_SEEK_SET) {
        target = offset;
    } else {
        return -1;
    }
    if (target < 0) {
        return -1;
    }
    int64_t end = file->bufferStart + static_cast<int64_t>(file->bufferLength);
    if (target >= file->bufferStart && target <= end) {
        file->bufferPos = static_cast<size_t>(target - file->bufferStart);
        return target;
    }
    if (!qx::platform::seek(file->handle, target)) {
        return -1;
    }
    file->bufferStart = target;
    file->bufferPos = file->bufferLength = 0;
    return target;
}
