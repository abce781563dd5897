// The library's only view of the operating system's files. One implementation
// per platform (file_*_posix.cpp, file_*_win.cpp), and the fault hook they share
// in ../file_faults.cpp; no other file of the library includes a platform header.
#ifndef QXINI_PLATFORM_FILE_H
#define QXINI_PLATFORM_FILE_H

#include <cstdint>
#include <cstdio>

namespace qxini::platform {

// The file operations a test can make fail. The hook is asked before each with
// the path it acts on; when it says so the call is not made and the operation
// reports what the system's refusal (access denied) would. Process-wide, like
// the write-fault hook; none, the default, fails nothing.
enum class FileOperation {
    openRead,     // openForReading of a regular file: refused
    openWrite,    // openForWriting: none, nothing created or truncated
    openUpdate,   // openForUpdate: refused
    create,       // createExclusive, probeNewFile: failed, nothing created
    makeStream,   // createExclusive, the created file's handle: noStream
    rename,       // replaceHeldFile (path: the held file): failed
    syncFolder,   // replaceHeldFile's sync of the rename (path: the target): notDurable
    changeOwner,  // copyOwnerAndMode's change of owner (path: the target): refused as for a
                  // process that may not give files away, the mode is still copied
    remove,       // removeFile: false, the file stays
};
using FileFaultFn = bool (*)(FileOperation operation, const char *path, void *context);
// Installs the hook (none removes it, and the context with it).
void setFileFault(FileFaultFn hook, void *context);
// Whether the hook fails this operation; asked by the platform files only.
bool fileFaultFires(FileOperation operation, const char *path);

// How the bytes of a path are read. POSIX takes them as they are. Windows
// reads ansi ones in the process's ANSI code page, up to 259 characters, full
// path included, as the A functions do; utf8 ones as UTF-8, and a full path of
// 260 characters or more in the \\?\ form, up to the room of a temporary path.
// Every function below that takes a path reads it in the form it is given.
enum class PathForm { ansi, utf8 };

// Whether a file exists at path, and its last-write time: on Windows the
// FILETIME's 64 bits, elsewhere microseconds since the epoch.
struct FileInfo {
    bool exists = false;
    std::uint64_t lastWriteTime = 0;
};
FileInfo lookUpFile(const char *path, PathForm form = PathForm::ansi);

// Result of opening a file to load it. absent: no file at the path (nothing,
// or a path that cannot be looked up); folder; other: a FIFO, a device or a
// socket; refused: a regular file that cannot be opened for reading; tooLong:
// the system refuses the path as too long.
enum class ReadResult { opened, absent, folder, other, refused, tooLong };

// How long a Windows load or save waits for a file that another program holds
// open in a way that stops it, trying again every few milliseconds.
constexpr int holdWaitMilliseconds = 2000;

// Opens path for binary reading when it names a regular file. Anything else is
// refused without an open that could block (a FIFO with no writer would). On
// Windows a file that another program holds without sharing reading (a save
// of this library never does) is tried again for up to holdWaitMilliseconds
// before it counts as refused.
ReadResult openForReading(const char *path, std::FILE **stream, PathForm form = PathForm::ansi);

// Result of an exclusive creation. noStream: the file was created but its
// handle could not become a stream (the empty file stays). lost: the name was
// taken from this save before it held the file (by a save that took the new,
// not yet held file for a dead save's); the name may be tried again.
// tooLong: the system refuses the path as too long.
enum class CreateResult { created, nameTaken, failed, noStream, lost, tooLong };

// Creates path only when no file of that name exists and opens it for binary
// writing through the handle of that creation (never reopened by name). While
// the stream is open the file is held: other saves see it as live
// (reclaimStale) and cannot remove it. On POSIX the hold is an flock on the
// descriptor, on Windows the handle itself, opened without delete or write
// sharing but with read sharing, so that a load of the target that the file
// has become by its rename never fails in the moment before it is closed.
// The file is also marked as a save's own from its creation until
// replaceHeldFile, so that once no save holds it a later save can tell it from
// a file of the same name that somebody else made: on POSIX by the sticky bit
// of its mode (given by the creation itself; copyOwnerAndMode keeps it), on
// Windows by the attributes hidden and system together (given likewise).
CreateResult createExclusive(const char *path, std::FILE **stream, PathForm form = PathForm::ansi);

// What reclaimStale found at a temporary name. reclaimed: the name is free now
// (a file no save held was removed, or nothing was there); live: a save holds
// the file; other: something that is not a regular file, cannot be looked at,
// or (with markedOnly) carries no save's mark.
enum class ReclaimResult { reclaimed, live, other };

// Removes the file at path when no save holds it, that is when the save that
// made it has ended without renaming it (killed, or a failure that left it).
// With markedOnly the file must also carry the mark of createExclusive; without
// it any regular file that no save holds goes.
ReclaimResult reclaimStale(const char *path, bool markedOnly, PathForm form = PathForm::ansi);

// What replaceHeldFile came to. notDurable: the target was replaced (it holds
// the new file, the held file is gone from its own name) but the rename could
// not be forced to the disk, so a power loss may still bring the old file back.
// held: another program held the target open all through
// holdWaitMilliseconds in a way that stops a replacing rename (Windows only).
enum class ReplaceResult { replaced, notDurable, failed, held };

// Renames the held file (open as stream, named from) over to, replacing an
// existing target, before the stream is closed, so no other save can take the
// name in between; then forces the rename to the disk (POSIX: fsync of the
// folder; Windows: FlushFileBuffers of the renamed file, which commits its
// metadata, the new name among it). The save's mark goes with the rename: on
// POSIX just after it (a kill in between leaves only the bit on the target,
// where it means nothing), on Windows just before it, when the file takes the target's
// attributes (hidden, system, not content-indexed; archive as any changed
// file) and, where the process may, its security: the DACL, then owner and
// group. A file system that cannot sync a folder at all, or a folder the
// process may not open, is taken as synced. On Windows the rename has POSIX
// semantics where the system has them (Windows 10 and later, NTFS), so a
// target that others hold open sharing delete is replaced all the same;
// elsewhere any open of the target stops it. A rename that stays stopped by
// another program through holdWaitMilliseconds gives held.
ReplaceResult replaceHeldFile(std::FILE *stream, const char *from, const char *to, PathForm form = PathForm::ansi);

// Removes the held file (open as stream, named path) and closes the stream;
// the name goes before the hold, so no other save's file is ever hit.
void discardHeldFile(std::FILE *stream, const char *path);

// Whether a new file can be created at path, found by creating it exclusively
// and removing it again; nameTaken when a file of that name exists.
CreateResult probeNewFile(const char *path, PathForm form = PathForm::ansi);

// Result of opening an existing file for update without changing it. held
// (Windows): another program holds it all through holdWaitMilliseconds so
// that it can neither be opened for writing nor replaced by a rename; a file
// held so that it cannot be opened for writing, but may still be replaced
// (its holder shares delete), counts as opened.
enum class UpdateResult { opened, absent, refused, held, tooLong };
UpdateResult openForUpdate(const char *path, PathForm form = PathForm::ansi);

// Opens path for binary writing, created or truncated (a save without the
// temporary file): created with *stream, else failed or tooLong.
CreateResult openForWriting(const char *path, std::FILE **stream, PathForm form = PathForm::ansi);

// Removes the file at path; false when it could not be removed.
bool removeFile(const char *path, PathForm form = PathForm::ansi);

// Forces the stream's data (already flushed) to the disk; true on success.
bool syncToDisk(std::FILE *stream);

// Gives the stream's file the owner, group and permission bits of the file at
// path, when one exists there, keeping the save's mark. An owner or group the
// process may not give is left as it is (an ordinary user cannot give files
// away; a group the user belongs to is still taken), and the bits are copied
// all the same. No-op on Windows, whose attributes and security
// replaceHeldFile takes over.
void copyOwnerAndMode(const char *path, std::FILE *stream, PathForm form = PathForm::ansi);

// The path that a save replaces, in one spelling for one file, so that the
// fixed temporary name depends on the file only: a symbolic link is followed
// to the file it points to, and the folder is made absolute and canonical
// (POSIX: realpath of the folder, the file name kept; Windows: the full
// path, in the path's form). Writes at most size bytes into out: resolved;
// tooLong when it does not fit or the system refuses the path as too long;
// invalid when its bytes are no text of its form (UTF-8 that is not);
// failed when the folder cannot be found.
enum class ResolveResult { resolved, tooLong, invalid, failed };
ResolveResult resolveTarget(const char *path, char *out, std::size_t size, PathForm form = PathForm::ansi);

}  // namespace qxini::platform

#endif
