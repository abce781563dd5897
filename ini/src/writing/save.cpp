// Saving a document to a path. A safe save writes a temporary file beside the
// real target (a symbolic link's own target), forces it to the disk, renames it
// over the target and forces the rename too, so the target is always one whole
// document and a save that succeeded outlasts a power loss.
#include <cstdio>
#include <cstring>

#include "core/alloc.h"
#include "document/edit_log.h"
#include "core/format.h"
#include "layout/layout_save.h"
#include "writing/output.h"
#include "platform/file.h"
#include "platform/lock.h"
#include "qxini/ini.h"
#include "writing/temp_file.h"
#include "writing/writer.h"

namespace {

constexpr std::size_t streamBufferBytes = 64 * 1024;

// Writes the whole text (the layout-keeping text when there is one, else the
// document anew) and pushes it out of the stream; the code of the first
// failure, else 0, or 1 when a streamed layout edit could not vouch for what
// it wrote. With forceToDisk the data must also reach the disk.
int writeDocument(IniFile *file, std::FILE *stream, bool forceToDisk, qxini::LayoutText &layout) {
    int result = INI_OK;
    if (layout.streamed) {
        result = qxini::layout::writeStreamed(file, layout.edit, stream);
        if (result > 0) return result;
    } else if (layout.use) {
        if (!layout.text.empty() && !qxini::writeBytes(stream, layout.text.data(), layout.text.size()))
            result = INI_ERR_WRITE;
    } else {
        if ((file->writeFlags & INI_WRITE_BOM) != 0) result = iniWriteText(stream, qxini::utf8ByteOrderMark.data());
        if (result == INI_OK) result = iniWriteSections(file, stream);
    }
    if (result == INI_OK && !qxini::flushStream(stream)) result = INI_ERR_WRITE;
    if (result == INI_OK && forceToDisk && !qxini::syncStream(stream)) result = INI_ERR_WRITE;
    return result;
}

// Records a successful save. A path longer than the field is not cut (a cut
// path names another file): the field is left empty instead.
// The file written (size bytes) is the document's new base; diverged tells
// that it holds other writers' changes the document does not.
void rememberSave(IniFile *file, const char *path, qxini::platform::PathForm form, long size, bool diverged) {
    if (std::strlen(path) < INI_PATH_SIZE)
        std::strcpy(file->path, path);
    else
        file->path[0] = '\0';
    const qxini::platform::FileInfo info = qxini::platform::lookUpFile(path, form);
    if (info.exists) file->lastWriteTime = info.lastWriteTime;
    qxini::setBase(file, size > 0 ? static_cast<std::uint64_t>(size) : 0, info.exists ? info.lastWriteTime : 0,
                   diverged);
}

// INI_OK when the full path target could be written: an existing file opens
// for update (and is not changed), or a new file could be created there (and
// is removed again). Else INI_ERR_HELD (another program holds the file so that
// it can neither be written nor replaced), INI_ERR_NAME_TOO_LONG or
// INI_ERR_ACCESS.
int writableCode(const char *target, qxini::platform::PathForm form) {
    using qxini::platform::CreateResult;
    using qxini::platform::UpdateResult;
    // While other processes save over the target it can vanish and reappear
    // between two calls, so an answer that contradicts the lookup is asked again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (qxini::platform::lookUpFile(target, form).exists) {
            switch (qxini::platform::openForUpdate(target, form)) {
            case UpdateResult::opened: return INI_OK;
            case UpdateResult::absent: break;
            case UpdateResult::held: return INI_ERR_HELD;
            case UpdateResult::tooLong: return INI_ERR_NAME_TOO_LONG;
            case UpdateResult::refused: return INI_ERR_ACCESS;
            }
        }
        // A new file is probed by exclusive creation, so a file that appears
        // meanwhile is never truncated.
        switch (qxini::platform::probeNewFile(target, form)) {
        case CreateResult::created: return INI_OK;
        case CreateResult::nameTaken: break;
        case CreateResult::tooLong: return INI_ERR_NAME_TOO_LONG;
        default: return INI_ERR_ACCESS;
        }
    }
    return INI_ERR_ACCESS;
}

// The target of a save in its one spelling (see resolveTarget), or the code
// of a path that has none.
int resolvedCode(const char *path, char *target, qxini::platform::PathForm form) {
    using qxini::platform::ResolveResult;
    switch (qxini::platform::resolveTarget(path, target, INI_TEMP_PATH_SIZE, form)) {
    case ResolveResult::resolved: return INI_OK;
    case ResolveResult::tooLong: return INI_ERR_NAME_TOO_LONG;
    case ResolveResult::invalid: return INI_ERR_INVALID;
    case ResolveResult::failed: break;
    }
    return INI_ERR_ACCESS;
}

// Whether the document's base is the file at target (the same file, however
// its path was spelled).
bool baseIsTarget(const IniFile *file, const char *target, qxini::platform::PathForm form) {
    if (!qxini::blockOf(file)->base.known || file->path[0] == '\0') return false;
    char base[INI_TEMP_PATH_SIZE];
    return resolvedCode(file->path, base, form) == INI_OK && std::strcmp(base, target) == 0;
}

// Whether the file at target is as the document's base describes it (same
// size and last-write time), or there is no file there and the document has
// no base.
bool targetAsBase(const IniFile *file, const char *target, qxini::platform::PathForm form) {
    std::FILE *opened = nullptr;
    if (qxini::platform::openForReading(target, &opened, form) != qxini::platform::ReadResult::opened)
        return !qxini::platform::lookUpFile(target, form).exists && !qxini::blockOf(file)->base.known;
    const bool measured = std::fseek(opened, 0, SEEK_END) == 0;
    const long size = measured ? std::ftell(opened) : -1;
    std::fclose(opened);
    if (!baseIsTarget(file, target, form) || size < 0) return false;
    const qxini::platform::FileInfo info = qxini::platform::lookUpFile(target, form);
    return qxini::stillAsBase(qxini::blockOf(file)->base, info.exists, static_cast<std::uint64_t>(size),
                              info.lastWriteTime);
}

}  // namespace

// 1 when path could be written: an existing file opens for update (and is not
// changed), or a new file could be created there (and is removed again).
extern "C" int iniCheckWritable(const char *path) {
    if (path == nullptr || path[0] == '\0') return 0;
    char target[INI_TEMP_PATH_SIZE];
    const auto form = qxini::platform::PathForm::ansi;
    return resolvedCode(path, target, form) == INI_OK && writableCode(target, form) == INI_OK ? 1 : 0;
}

// 0 when the document was written to path; otherwise the first failure's code
// (among them INI_ERR_TEMP_BUSY: without INI_WRITE_UNIQUE_TEMP, another save in
// progress holds the fixed temporary name). On failure a safe save leaves the
// target untouched and removes its temporary file (except after
// INI_ERR_OPEN_WRITE, when the empty temporary file stays for a later save to
// reclaim), but for one case: INI_ERR_WRITE after the rename, when the target
// already holds the new document and only the rename could not be forced to
// the disk. A plain save removes the target it had truncated.
extern "C" int iniSaveFile(IniFile *file, const char *path) {
    if (file == nullptr || path == nullptr || path[0] == '\0') return INI_ERR_INVALID;
    const bool safe = (file->writeFlags & INI_WRITE_SAFE) != 0;
    const bool flush = (file->writeFlags & INI_WRITE_FLUSH) != 0;
    using qxini::platform::PathForm;
    const PathForm form = (file->writeFlags & INI_WRITE_UTF8_PATHS) != 0 ? PathForm::utf8 : PathForm::ansi;
    // The target in its one spelling, so that saves of one file through
    // different paths meet at one fixed temporary name.
    char target[INI_TEMP_PATH_SIZE];
    char temp[INI_TEMP_PATH_SIZE];
    std::FILE *stream = nullptr;

    // Writers of one file take turns from reading it to replacing it, so that
    // no save undoes what another saved meanwhile. A plain save of a path
    // that cannot be resolved goes on unlocked and fails where it opens it.
    const int resolved = resolvedCode(path, target, form);
    if (safe && resolved < 0) return resolved;
    qxini::platform::SaveLock lock;
    if (resolved == INI_OK && !lock.take(target, form)) return INI_ERR_BUSY;
    qxini::forgetConflict(file);

    // The guard of a save that must not overwrite another writer's change:
    // the target is the file the document was loaded from or saved to, as
    // it was then, or there is none.
    if ((file->writeFlags & INI_WRITE_IF_UNCHANGED) != 0 && resolved == INI_OK && !targetAsBase(file, target, form)) {
        const int noted = qxini::noteConflict(file, "", "");
        return noted < 0 ? noted : INI_ERR_CONFLICT;
    }

    // Read before anything is opened for writing: a plain save truncates the target.
    const bool keepLayout = (file->writeFlags & INI_WRITE_KEEP_LAYOUT) != 0;
    const bool fromBase = keepLayout && resolved == INI_OK && baseIsTarget(file, target, form);
    qxini::LayoutText layout;
    if (keepLayout) {
        const int prepared = qxini::prepareLayoutText(file, path, form, fromBase, safe, layout);
        if (prepared < 0) return prepared;
    }

    const auto openTemp = [&]() {
        if (const int writable = writableCode(target, form); writable < 0) return writable;
        const bool unique = (file->writeFlags & INI_WRITE_UNIQUE_TEMP) != 0;
        const int opened = qxini::openTempFile(target, unique, temp, &stream, form);
        if (opened < 0) return opened;
        qxini::platform::copyOwnerAndMode(target, stream, form);
        return INI_OK;
    };
    if (safe) {
        if (const int opened = openTemp(); opened < 0) return opened;
    } else {
        // The target is truncated when it is opened, so what cannot be
        // written must be found first.
        if (!layout.use) {
            const int checked = qxini::checkSections(file);
            if (checked < 0) return checked;
        }
        switch (qxini::platform::openForWriting(path, &stream, form)) {
        case qxini::platform::CreateResult::created: break;
        case qxini::platform::CreateResult::tooLong: return INI_ERR_NAME_TOO_LONG;
        default: return INI_ERR_OPEN_WRITE;
        }
    }

    // The lines go out through a large buffer of the library's own; it is
    // released after the stream is closed, on every path below.
    qxini::Owned<char> streamBuffer(static_cast<char *>(qxini::allocate(streamBufferBytes)));
    int result = streamBuffer ? INI_OK : INI_ERR_NOMEM;
    if (result == INI_OK) std::setvbuf(stream, streamBuffer.get(), _IOFBF, streamBufferBytes);
    // The rename may only replace the target by data that is on the disk, so
    // a safe save always syncs; INI_WRITE_FLUSH asks for it on a plain save too.
    if (result == INI_OK) result = writeDocument(file, stream, safe || flush, layout);
    if (result > 0) {
        // The quick edit, written from the target as it lies, could not
        // vouch for what it wrote: the save is made again from the target's
        // whole text, into a temporary file of its own.
        qxini::platform::discardHeldFile(stream, temp);
        layout = qxini::LayoutText();
        result = qxini::prepareLayoutText(file, path, form, fromBase, false, layout);
        if (result < 0) return result;
        if (const int opened = openTemp(); opened < 0) return opened;
        std::setvbuf(stream, streamBuffer.get(), _IOFBF, streamBufferBytes);
        result = writeDocument(file, stream, true, layout);
    }
    // Everything is flushed by now, so the position is the size written.
    const long written = result == INI_OK ? std::ftell(stream) : 0;
    const bool diverged = layout.use && layout.merged;
    if (!safe) {
        if (std::fclose(stream) != 0 && result == INI_OK) result = INI_ERR_WRITE;
        if (result != INI_OK) {
            qxini::platform::removeFile(path, form);
            return result;
        }
        rememberSave(file, path, form, written, diverged);
        return INI_OK;
    }
    // The temporary file is renamed while still open and held, so no other
    // save can take it for a dead save's between the close and the rename.
    using qxini::platform::ReplaceResult;
    const ReplaceResult replaced =
        result == INI_OK ? qxini::platform::replaceHeldFile(stream, temp, target, form) : ReplaceResult::failed;
    if (replaced == ReplaceResult::failed || replaced == ReplaceResult::held) {
        qxini::platform::discardHeldFile(stream, temp);
        if (result != INI_OK) return result;
        return replaced == ReplaceResult::held ? INI_ERR_HELD : INI_ERR_ACCESS;
    }
    // Everything was flushed and synced before the rename; nothing is left to
    // fail in the close.
    std::fclose(stream);
    // The target is the new document, but a power loss may undo the rename:
    // not a success, and the document does not take the path as its own.
    if (replaced == ReplaceResult::notDurable) return INI_ERR_WRITE;
    rememberSave(file, path, form, written, diverged);
    return INI_OK;
}
