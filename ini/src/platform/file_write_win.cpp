// Windows side of writing files: exclusive creation with CreateFileW whose
// handle, shared for reading only, becomes the stream; reclaiming the files of
// dead saves; renaming over the target through that handle, with the target's
// attributes and security, and flushing the rename; the plain save's open and
// removal; FlushFileBuffers on the handle behind a stream; the full path of a
// target. Every path goes through widen (wide_path_win.h).
#include <cstring>
#include <cwchar>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/file.h"
#include "platform/file_security_win.h"
#include "platform/handle_stream_win.h"
#include "platform/wide_path_win.h"
#include "qxini/ini.h"

namespace qxini::platform {
namespace {

bool nameTaken(DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

CreateResult creationFailure(DWORD error) {
    if (nameTaken(error)) return CreateResult::nameTaken;
    return tooLongError(error) ? CreateResult::tooLong : CreateResult::failed;
}

HANDLE handleOf(std::FILE *stream) { return reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream))); }

// A save's file carries both until its rename, a pair no user file of a
// temporary name has: it marks the file as a save's, and keeps it out of
// sight while it is half written.
constexpr DWORD saveMark = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// The target's attributes that its replacement keeps. Archive is always set,
// as on any file whose content changed; read-only never comes here, a
// read-only target being refused before.
constexpr DWORD keptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Gives the held file the attributes of the file at target (none there: a
// plain file), dropping the save's mark; false when they cannot be set.
bool takeTargetAttributes(HANDLE handle, const WidePath &target) {
    const DWORD found = ::GetFileAttributesW(target.text);
    const DWORD kept = found == INVALID_FILE_ATTRIBUTES ? 0 : found & keptAttributes;
    FILE_BASIC_INFO basic{};  // times of 0 are left as they are
    basic.FileAttributes = kept | FILE_ATTRIBUTE_ARCHIVE;
    return ::SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic) != 0;
}

// FileRenameInfoEx and its flags, which the headers give only to builds for
// Windows 10 and later; a system without them refuses the class.
constexpr auto renameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD replaceIfExists = 0x1;
constexpr DWORD posixSemantics = 0x2;

bool lacksPosixRename(DWORD error) {
    return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION;
}

// The block of a rename to target through a handle; FILE_RENAME_INFO ends in
// the name, so it sits at the start of a block that has room for the longest.
struct RenameBlock {
    alignas(FILE_RENAME_INFO) unsigned char bytes[sizeof(FILE_RENAME_INFO) + widePathRoom * sizeof(wchar_t)];
    FILE_RENAME_INFO *info() { return reinterpret_cast<FILE_RENAME_INFO *>(bytes); }
};

bool fillRename(RenameBlock &block, const WidePath &target) {
    wchar_t name[widePathRoom];
    const DWORD length = ntPath(target, name);
    if (length == 0) return false;
    FILE_RENAME_INFO *info = block.info();
    info->RootDirectory = nullptr;
    info->FileNameLength = length * sizeof(wchar_t);
    std::wmemcpy(info->FileName, name, length + 1);
    return true;
}

// One try at the rename: with POSIX semantics, which unlink the replaced
// target at once even while others hold it open sharing delete, else (an
// older system, or a file system such as FAT) the rename that any open of the
// target stops. The first member is the BOOLEAN ReplaceIfExists of the plain
// class and the DWORD Flags of the Ex class.
bool renameOnce(HANDLE handle, RenameBlock &block) {
    const DWORD flags = replaceIfExists | posixSemantics;
    std::memcpy(block.bytes, &flags, sizeof flags);
    if (::SetFileInformationByHandle(handle, renameInfoEx, block.info(), sizeof block.bytes)) return true;
    if (!lacksPosixRename(::GetLastError())) return false;
    std::memset(block.bytes, 0, sizeof flags);
    block.info()->ReplaceIfExists = TRUE;
    return ::SetFileInformationByHandle(handle, FileRenameInfo, block.info(), sizeof block.bytes) != 0;
}

// Whether some other handle holds the file at path open: an open that shares
// nothing then fails for the share mode.
bool openElsewhere(const WidePath &path) {
    const HANDLE probe =
        ::CreateFileW(path.text, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return heldError(::GetLastError());
    ::CloseHandle(probe);
    return false;
}

}  // namespace

CreateResult createExclusive(const char *path, std::FILE **stream, PathForm form) {
    *stream = nullptr;
    if (fileFaultFires(FileOperation::create, path)) return CreateResult::failed;
    const WidePath wide = widen(path, form);
    if (!wide) return wide.status == WideStatus::tooLong ? CreateResult::tooLong : CreateResult::failed;
    // Created in one step and shared for reading only, the file is held from
    // its first moment: no other save can write, rename or delete it until the
    // handle closes, while a load of the target it becomes can read it.
    // DELETE access lets this save rename or remove it through the handle.
    // Created with the save's mark, so no moment exists in which it lacks it.
    HANDLE handle =
        ::CreateFileW(wide.text, GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW, saveMark, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return creationFailure(::GetLastError());
    if (fileFaultFires(FileOperation::makeStream, path)) {
        ::CloseHandle(handle);
        return CreateResult::noStream;
    }
    *stream = streamFromHandle(handle, _O_WRONLY, "wb");
    return *stream != nullptr ? CreateResult::created : CreateResult::noStream;
}

CreateResult probeNewFile(const char *path, PathForm form) {
    if (fileFaultFires(FileOperation::create, path)) return CreateResult::failed;
    const WidePath wide = widen(path, form);
    if (!wide) return wide.status == WideStatus::tooLong ? CreateResult::tooLong : CreateResult::failed;
    // Deleted when the handle closes, so no name-based removal can hit a file
    // that another save put in its place.
    HANDLE handle = ::CreateFileW(wide.text, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return creationFailure(::GetLastError());
    ::CloseHandle(handle);
    return CreateResult::created;
}

UpdateResult openForUpdate(const char *path, PathForm form) {
    if (fileFaultFires(FileOperation::openUpdate, path)) return UpdateResult::refused;
    const WidePath wide = widen(path, form);
    if (!wide) return wide.status == WideStatus::tooLong ? UpdateResult::tooLong : UpdateResult::refused;
    for (const HoldWait wait;;) {
        // Sharing everything, so this check never blocks another save's move.
        HANDLE handle = ::CreateFileW(wide.text, GENERIC_READ | GENERIC_WRITE, shareAll, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle);
            return UpdateResult::opened;
        }
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return UpdateResult::absent;
        if (tooLongError(error)) return UpdateResult::tooLong;
        if (!heldError(error)) return UpdateResult::refused;
        // Held so that it cannot be written; a rename may still replace it
        // when its holder shares delete, which an open for delete alone tells.
        HANDLE probe =
            ::CreateFileW(wide.text, DELETE, shareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe != INVALID_HANDLE_VALUE) {
            ::CloseHandle(probe);
            const DWORD attributes = ::GetFileAttributesW(wide.text);
            const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
            return readOnly ? UpdateResult::refused : UpdateResult::opened;
        }
        if (!heldError(::GetLastError())) return UpdateResult::refused;
        if (!wait.again()) return UpdateResult::held;
    }
}

ReclaimResult reclaimStale(const char *path, bool markedOnly, PathForm form) {
    const WidePath wide = widen(path, form);
    if (!wide) return ReclaimResult::other;
    const DWORD attributes = ::GetFileAttributesW(wide.text);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? ReclaimResult::reclaimed : ReclaimResult::other;
    }
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) return ReclaimResult::other;
    if (markedOnly && (attributes & saveMark) != saveMark) return ReclaimResult::other;
    // A live save's handle shares no delete, so deleting its file fails.
    if (::DeleteFileW(wide.text)) return ReclaimResult::reclaimed;
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return ReclaimResult::reclaimed;
    return heldError(error) || error == ERROR_ACCESS_DENIED ? ReclaimResult::live : ReclaimResult::other;
}

ReplaceResult replaceHeldFile(std::FILE *stream, const char *from, const char *to, PathForm form) {
    if (fileFaultFires(FileOperation::rename, from)) return ReplaceResult::failed;
    // A rename through the handle itself, so the file stays held to the end.
    const WidePath source = widen(from, form);
    const WidePath target = widen(to, form);
    RenameBlock block;
    if (!source || !target || !fillRename(block, target)) return ReplaceResult::failed;
    const HANDLE handle = handleOf(stream);
    takeTargetSecurity(source, target);
    // The mark must go before the rename: after it, a kill would leave the
    // target hidden, and later saves would keep that as the target's own.
    if (!takeTargetAttributes(handle, target)) return ReplaceResult::failed;
    // Another process reading the target, or saving over it, stops the rename
    // for a moment; a program that holds it longer makes the save give up.
    for (const HoldWait wait;;) {
        if (renameOnce(handle, block)) break;
        const DWORD error = ::GetLastError();
        if (error != ERROR_ACCESS_DENIED && !heldError(error)) return ReplaceResult::failed;
        if (!wait.again()) {
            // A refused rename says "access denied" whether the target is open
            // or the process may not replace it; only an open tells them apart.
            const bool held = heldError(error) || openElsewhere(target);
            return held ? ReplaceResult::held : ReplaceResult::failed;
        }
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

CreateResult openForWriting(const char *path, std::FILE **stream, PathForm form) {
    *stream = nullptr;
    if (fileFaultFires(FileOperation::openWrite, path)) return CreateResult::failed;
    const WidePath wide = widen(path, form);
    if (!wide) return wide.status == WideStatus::tooLong ? CreateResult::tooLong : CreateResult::failed;
    // As fopen with "wb": created or truncated, shared for reading and writing.
    HANDLE handle = ::CreateFileW(wide.text, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return tooLongError(::GetLastError()) ? CreateResult::tooLong : CreateResult::failed;
    *stream = streamFromHandle(handle, _O_WRONLY, "wb");
    return *stream != nullptr ? CreateResult::created : CreateResult::failed;
}

bool removeFile(const char *path, PathForm form) {
    if (fileFaultFires(FileOperation::remove, path)) return false;
    const WidePath wide = widen(path, form);
    return wide && ::DeleteFileW(wide.text) != 0;
}

bool syncToDisk(std::FILE *stream) {
    const HANDLE handle = handleOf(stream);
    if (handle == INVALID_HANDLE_VALUE) return false;
    return ::FlushFileBuffers(handle) != 0;
}

// Windows files carry no permission bits worth copying; the new file takes
// the target's attributes and security in replaceHeldFile.
void copyOwnerAndMode(const char *, std::FILE *, PathForm) {}

// A save replaces whatever is at the path (links are not followed); the path
// is made full ("." and ".." resolved as Windows resolves them, by the text),
// and kept in its form.
ResolveResult resolveTarget(const char *path, char *out, std::size_t size, PathForm form) {
    const WidePath wide = widen(path, form);
    if (!wide) return wide.status == WideStatus::tooLong ? ResolveResult::tooLong : ResolveResult::invalid;
    const int room = size > INT_MAX ? INT_MAX : static_cast<int>(size);
    const bool utf8 = form == PathForm::utf8;
    BOOL lost = FALSE;
    // A folder name that the ANSI code page cannot spell names no folder there.
    const int length =
        ::WideCharToMultiByte(utf8 ? CP_UTF8 : CP_ACP, 0, wide.text, -1, out, room, nullptr, utf8 ? nullptr : &lost);
    if (length == 0)
        return ::GetLastError() == ERROR_INSUFFICIENT_BUFFER ? ResolveResult::tooLong : ResolveResult::failed;
    return lost ? ResolveResult::failed : ResolveResult::resolved;
}

}  // namespace qxini::platform
