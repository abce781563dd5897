// Windows side of opening a file to load it: a folder is told by its
// attributes, and an opened handle must be a disk file (GetFileType), so a
// device such as NUL or CON or a named pipe is never read.
#include <cstdio>

#include <windows.h>

#include "platform/file.h"
#include "platform/handle_stream_win.h"

namespace qxini::platform {

ReadResult openForReading(const char *path, std::FILE **stream) {
    *stream = nullptr;
    const DWORD attributes = ::GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return ReadResult::folder;
    if (fileFaultFires(FileOperation::openRead, path))
        return lookUpFile(path).exists ? ReadResult::refused : ReadResult::absent;
    // Sharing everything, so a load never stops a save from replacing the file.
    HANDLE handle = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return lookUpFile(path).exists ? ReadResult::refused : ReadResult::absent;
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        return ReadResult::other;
    }
    *stream = streamFromHandle(handle, _O_RDONLY, "rb");
    return *stream != nullptr ? ReadResult::opened : ReadResult::refused;
}

}  // namespace qxini::platform
