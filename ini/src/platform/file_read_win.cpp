// Windows side of opening a file to load it: a folder is told by its
// attributes, and an opened handle must be a disk file (GetFileType), so a
// device such as NUL or CON or a named pipe is never read. A file that another
// program holds so that it cannot be read is waited for a while.
#include <cstdio>

#include <windows.h>

#include "platform/file.h"
#include "platform/handle_stream_win.h"
#include "platform/wide_path_win.h"

namespace qxini::platform {
namespace {

// What a failed open of an existing-looking path comes to.
ReadResult refusal(const char *path, PathForm form) {
    return lookUpFile(path, form).exists ? ReadResult::refused : ReadResult::absent;
}

}  // namespace

ReadResult openForReading(const char *path, std::FILE **stream, PathForm form) {
    *stream = nullptr;
    const WidePath wide = widen(path, form);
    if (wide.status == WideStatus::tooLong) return ReadResult::tooLong;
    if (!wide) return ReadResult::absent;
    const DWORD attributes = ::GetFileAttributesW(wide.text);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return ReadResult::folder;
    if (attributes == INVALID_FILE_ATTRIBUTES && tooLongError(::GetLastError())) return ReadResult::tooLong;
    if (fileFaultFires(FileOperation::openRead, path)) return refusal(path, form);
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (const HoldWait wait;;) {
        // Sharing everything, so a load never stops a save from replacing the file.
        handle = ::CreateFileW(wide.text, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) break;
        const DWORD error = ::GetLastError();
        if (tooLongError(error)) return ReadResult::tooLong;
        if (!heldError(error) || !wait.again()) return refusal(path, form);
    }
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        return ReadResult::other;
    }
    *stream = streamFromHandle(handle, _O_RDONLY, "rb");
    return *stream != nullptr ? ReadResult::opened : ReadResult::refused;
}

}  // namespace qxini::platform
