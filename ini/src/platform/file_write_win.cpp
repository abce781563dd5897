// Windows side of writing files: exclusive creation with CreateFileA whose
// handle, shared with nobody, becomes the stream; reclaiming the files of dead
// saves; renaming over the target through that handle, with the target's
// attributes, and flushing the rename; the plain save's open and removal;
// FlushFileBuffers on the handle behind a stream; the full path of a target.
#include <cwchar>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/file.h"
#include "platform/handle_stream_win.h"
#include "qxini/ini.h"

namespace qxini::platform {
namespace {

// Another process reading the target, or saving over it, makes a replacing
// move or an open for update fail for a moment; these retries outlast that.
constexpr int busyTries = 50;
constexpr DWORD busyRetryMilliseconds = 10;

bool busy(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

bool nameTaken(DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

HANDLE handleOf(std::FILE *stream) { return reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream))); }

// A save's file carries both until its rename, a pair no user file of a
// temporary name has: it marks the file as a save's, and keeps it out of
// sight while it is half written.
constexpr DWORD saveMark = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// The target's attributes that its replacement keeps. Archive is always set,
// as on any file whose content changed; read-only never comes here, a
// read-only target being refused before.
constexpr DWORD keptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Gives the held file the attributes of the file at target (none there: a
// plain file), dropping the save's mark; false when they cannot be set.
bool takeTargetAttributes(HANDLE handle, const char *target) {
    const DWORD found = ::GetFileAttributesA(target);
    const DWORD kept = found == INVALID_FILE_ATTRIBUTES ? 0 : found & keptAttributes;
    FILE_BASIC_INFO basic{};  // times of 0 are left as they are
    basic.FileAttributes = kept | FILE_ATTRIBUTE_ARCHIVE;
    return ::SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic) != 0;
}

// Room for a path in UTF-16, as long as the library's longest temporary path.
constexpr DWORD widePathRoom = INI_TEMP_PATH_SIZE + 8;

// Writes the NT form of path ("\\??\\" and the full path, in UTF-16), which a
// rename through a handle takes, into out; its length in characters without
// the NUL, or 0 when the path cannot be converted or does not fit.
DWORD ntPath(const char *path, wchar_t (&out)[widePathRoom]) {
    wchar_t relative[widePathRoom];
    if (::MultiByteToWideChar(CP_ACP, 0, path, -1, relative, widePathRoom) <= 0) return 0;
    constexpr DWORD prefix = 4;
    const DWORD length = ::GetFullPathNameW(relative, widePathRoom - prefix, out + prefix, nullptr);
    if (length == 0 || length >= widePathRoom - prefix) return 0;
    std::wmemcpy(out, L"\\??\\", prefix);
    return prefix + length;
}

}  // namespace

CreateResult createExclusive(const char *path, std::FILE **stream) {
    *stream = nullptr;
    if (fileFaultFires(FileOperation::create, path)) return CreateResult::failed;
    // Shared with nobody and created in one step, the file is held from its
    // first moment: no other save can open or delete it until the handle closes.
    // DELETE access lets this save rename or remove it through the handle.
    // Created with the save's mark, so no moment exists in which it lacks it.
    HANDLE handle = ::CreateFileA(path, GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, saveMark, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nameTaken(::GetLastError()) ? CreateResult::nameTaken : CreateResult::failed;
    if (fileFaultFires(FileOperation::makeStream, path)) {
        ::CloseHandle(handle);
        return CreateResult::noStream;
    }
    *stream = streamFromHandle(handle, _O_WRONLY, "wb");
    return *stream != nullptr ? CreateResult::created : CreateResult::noStream;
}

CreateResult probeNewFile(const char *path) {
    if (fileFaultFires(FileOperation::create, path)) return CreateResult::failed;
    // Deleted when the handle closes, so no name-based removal can hit a file
    // that another save put in its place.
    HANDLE handle = ::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nameTaken(::GetLastError()) ? CreateResult::nameTaken : CreateResult::failed;
    ::CloseHandle(handle);
    return CreateResult::created;
}

UpdateResult openForUpdate(const char *path) {
    if (fileFaultFires(FileOperation::openUpdate, path)) return UpdateResult::refused;
    for (int attempt = 1;; ++attempt) {
        // Sharing everything, so this check never blocks another save's move.
        HANDLE handle =
            ::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle);
            return UpdateResult::opened;
        }
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return UpdateResult::absent;
        if (attempt == busyTries || !busy(error)) return UpdateResult::refused;
        ::Sleep(busyRetryMilliseconds);
    }
}

ReclaimResult reclaimStale(const char *path, bool markedOnly) {
    const DWORD attributes = ::GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? ReclaimResult::reclaimed : ReclaimResult::other;
    }
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) return ReclaimResult::other;
    if (markedOnly && (attributes & saveMark) != saveMark) return ReclaimResult::other;
    // A live save's handle shares nothing, so deleting its file fails.
    if (::DeleteFileA(path)) return ReclaimResult::reclaimed;
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return ReclaimResult::reclaimed;
    return busy(error) || error == ERROR_ACCESS_DENIED ? ReclaimResult::live : ReclaimResult::other;
}

ReplaceResult replaceHeldFile(std::FILE *stream, const char *from, const char *to) {
    if (fileFaultFires(FileOperation::rename, from)) return ReplaceResult::failed;
    // A rename through the handle itself, so the file stays held to the end.
    // FILE_RENAME_INFO ends in the name, so it sits at the start of a block
    // that has room for the longest one.
    alignas(FILE_RENAME_INFO) unsigned char block[sizeof(FILE_RENAME_INFO) + widePathRoom * sizeof(wchar_t)];
    auto *info = reinterpret_cast<FILE_RENAME_INFO *>(block);
    wchar_t target[widePathRoom];
    const DWORD length = ntPath(to, target);
    if (length == 0) return ReplaceResult::failed;
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = length * sizeof(wchar_t);
    std::wmemcpy(info->FileName, target, length + 1);
    const HANDLE handle = handleOf(stream);
    // The mark must go before the rename: after it, a kill would leave the
    // target hidden, and later saves would keep that as the target's own.
    if (!takeTargetAttributes(handle, to)) return ReplaceResult::failed;
    for (int attempt = 1;; ++attempt) {
        if (::SetFileInformationByHandle(handle, FileRenameInfo, info, sizeof block)) break;
        const DWORD error = ::GetLastError();
        if (attempt == busyTries || (error != ERROR_ACCESS_DENIED && !busy(error))) return ReplaceResult::failed;
        ::Sleep(busyRetryMilliseconds);
    }
    // What MOVEFILE_WRITE_THROUGH gives a move by name: flushing the renamed
    // file commits its metadata, its new name among it, to the disk.
    if (fileFaultFires(FileOperation::syncFolder, to) || !::FlushFileBuffers(handle)) return ReplaceResult::notDurable;
    return ReplaceResult::replaced;
}

void discardHeldFile(std::FILE *stream, const char *) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    ::SetFileInformationByHandle(handleOf(stream), FileDispositionInfo, &disposition, sizeof disposition);
    std::fclose(stream);
}

std::FILE *openForWriting(const char *path) {
    if (fileFaultFires(FileOperation::openWrite, path)) return nullptr;
    // As fopen with "wb": created or truncated, shared for reading and writing.
    HANDLE handle = ::CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    return streamFromHandle(handle, _O_WRONLY, "wb");
}

bool removeFile(const char *path) { return !fileFaultFires(FileOperation::remove, path) && ::DeleteFileA(path) != 0; }

bool syncToDisk(std::FILE *stream) {
    const HANDLE handle = handleOf(stream);
    if (handle == INVALID_HANDLE_VALUE) return false;
    return ::FlushFileBuffers(handle) != 0;
}

// Windows files carry no permission bits worth copying; the new file gets the
// directory's inherited security, as any new file there would. Its attributes
// are the target's from replaceHeldFile on.
void copyOwnerAndMode(const char *, std::FILE *) {}

// A save replaces whatever is at the path (links are not followed); the path
// is made full ("." and ".." resolved as Windows resolves them, by the text).
bool resolveTarget(const char *path, char *out, std::size_t size) {
    const DWORD room = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
    const DWORD length = ::GetFullPathNameA(path, room, out, nullptr);
    return length != 0 && length < room;
}

}  // namespace qxini::platform
