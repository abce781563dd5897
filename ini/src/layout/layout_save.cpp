// The decision of a save that keeps the target's layout: the target's text
// unchanged when it already reads as the document, else its lines edited;
// when no edit reads back as the document the save fails and writes nothing,
// rather than rewrite the file behind the caller's back. A safe save that
// needs only the quick edit is written from the target on the disk instead
// of from its text in memory.
#include <cstdio>
#include <memory>
#include <new>

#include "document/edit_log.h"
#include "core/format.h"
#include "layout/layout_save.h"
#include "platform/file.h"
#include "writing/writer.h"

namespace qxini {
namespace {

using layout::Document;
using layout::StreamCloser;

constexpr std::size_t editRoom = 4096;

// INI_OK with the whole file in text, 1 when there is no file to read (nothing at
// the path, no regular file, or one that cannot be opened), or INI_ERR_READ.
int readWhole(const char *path, platform::PathForm form, layout::Text &text) {
    std::FILE *opened = nullptr;
    if (platform::openForReading(path, &opened, form) != platform::ReadResult::opened) return 1;
    std::unique_ptr<std::FILE, StreamCloser> stream(opened);
    // Room for the whole file at once, where its size can be told, and the
    // file read into it in one call, which the C library hands to the system
    // whole instead of a small buffer at a time.
    if (std::fseek(stream.get(), 0, SEEK_END) == 0) {
        const long size = std::ftell(stream.get());
        // A little more, so that a save that edits the text where it lies
        // seldom moves it.
        if (size > 0) text.reserve(static_cast<std::size_t>(size) + editRoom);
        if (std::fseek(stream.get(), 0, SEEK_SET) != 0) return INI_ERR_READ;
        if (size > 0) {
            text.resize(static_cast<std::size_t>(size));
            text.resize(std::fread(text.data(), 1, text.size(), stream.get()));
            if (std::ferror(stream.get())) return INI_ERR_READ;
        }
    }
    // The rest, when the size could not be told or the file grew meanwhile.
    char block[INI_READ_BLOCK_SIZE];
    std::size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, stream.get())) > 0) text.append(block, n);
    return std::ferror(stream.get()) ? INI_ERR_READ : 0;
}

// The code of a layout-keeping save that cannot edit the lines: the name or
// value that no line carries at all when there is one (so the caller learns
// that saving without the flag would fail too), else INI_ERR_LAYOUT.
int cannotEdit(const IniFile *file) {
    const int plain = checkSections(file);
    return plain == INI_ERR_EMPTY_NAME || plain == INI_ERR_NOMEM ? plain : INI_ERR_LAYOUT;
}

// Whether another writer may have changed the file since the document's base.
bool changedSinceBase(const FileBase &base, std::size_t size, const char *path, platform::PathForm form) {
    const platform::FileInfo info = platform::lookUpFile(path, form);
    return !stillAsBase(base, info.exists, size, info.lastWriteTime);
}

// Whether text, read with want's options, reads as want: 1, 0 when it does
// not (or begins with bytes the reader takes for a UTF-16 mark), or the
// read's negative code. Most texts are told line by line as they are read;
// any other is read into a document, which goes before it returns.
int readsAs(const IniFile *want, std::string_view text) {
    const int told = beginsWithWideMark(text) ? 0 : layout::readsAsWithoutDocument(want, text);
    if (told != 0) return told;
    Document read;
    const int result = layout::readText(want, text, read);
    if (result < 0) return result;
    return !beginsWithWideMark(text) && layout::sameDocument(want, read.get()) ? 1 : 0;
}

// The file's text with the document's changes made in its lines, into
// out.text, when that alone reads as the document: 0, or 1 (with text as it
// was) when the whole edit is needed, or a negative code. The text is edited
// where it lies, so no second text of its size is made.
int editInPlace(IniFile *file, layout::Text &text, LayoutText &out) {
    layout::Splices splices;
    int result = layout::editInPlace(file, text, splices);
    if (result != 0) return result;
    result = readsAs(file, view(text));
    if (result < 0) return result;
    if (result == 1) {
        out.text = std::move(text);
        out.use = true;
        return 0;
    }
    result = layout::unsplice(text, splices);
    return result < 0 ? result : 1;
}

// The quick edit planned from the target as it lies on the disk, when the
// target is still the document's base: 0 with out ready to write (or, as
// readWhole tells, with nothing to keep when there is no file to read), 1
// when the save takes the target's whole text, or a negative code.
int planStreamedEdit(IniFile *file, const char *path, platform::PathForm form, LayoutText &out) {
    // Only the line-by-line check can check the text as it is written.
    if (!layout::checksLineByLine(file)) return 1;
    std::FILE *opened = nullptr;
    if (platform::openForReading(path, &opened, form) != platform::ReadResult::opened) return 0;
    out.edit.source.reset(opened);
    if (std::fseek(opened, 0, SEEK_END) != 0) return 1;
    const long size = std::ftell(opened);
    if (size < 0 || std::fseek(opened, 0, SEEK_SET) != 0) return 1;
    if (changedSinceBase(blockOf(file)->base, static_cast<std::size_t>(size), path, form)) return 1;
    const int planned = layout::planStreamed(file, opened, static_cast<std::size_t>(size), out.edit);
    if (planned != 0) return planned;
    out.use = true;
    out.streamed = true;
    return 0;
}

int prepare(IniFile *file, const char *path, platform::PathForm form, bool fromBase, bool mayStream, LayoutText &out) {
    out.use = false;
    out.merged = false;
    out.streamed = false;
    if (fromBase && mayStream) {
        const int streamed = planStreamedEdit(file, path, form, out);
        if (streamed != 1) return streamed;
        out.edit = layout::StreamedEdit();
    }
    layout::Text text;
    const int read = readWhole(path, form, text);
    if (read != 0) return read < 0 ? read : 0;
    if (beginsWithWideMark(view(text))) return INI_ERR_BOM;

    const bool changed = fromBase && changedSinceBase(blockOf(file)->base, text.size(), path, form);
    if (fromBase && !changed) {
        // Most saves of a loaded document only give keys new values.
        const int quick = editInPlace(file, text, out);
        if (quick != 1) return quick;
    }

    // The target as the reader takes it, with which lines made which record.
    layout::Target target;
    int result = layout::readTarget(file, view(text), target);
    if (result < 0) return result;
    const bool laidOut = result == 0;
    // Merging needs one record per name to pair changes with.
    const bool merge = changed && file->uniqueNames != 0;
    const IniFile *want = file;
    Document merged;
    if (merge) {
        result = layout::readText(file, view(text), merged);
        if (result < 0) return result;
        merged->writeFlags = file->writeFlags;
        merged->maxLineLength = file->maxLineLength;
        merged->splitChar = file->splitChar;
        result = applyLoggedChanges(file, merged.get());
        if (result < 0) return result;
        want = merged.get();
        out.merged = true;
    }
    if (!laidOut) {
        // Lines too long to edit in place: the text is written only when it
        // already reads as the document.
        result = readsAs(want, view(text));
        if (result < 0) return result;
        if (result == 0) return cannotEdit(want);
        out.text = std::move(text);
        out.use = true;
        return 0;
    }
    // A document that already reads as the text gets no edit, and the check
    // below then reads the text itself.
    layout::Text edited;
    result = layout::editText(want, view(text), target, edited);
    if (result != 0) return result < 0 ? result : cannotEdit(want);
    // Neither the target nor its text is needed any more; the check below
    // reads the edited text into a document of its own.
    target = layout::Target();
    layout::Text().swap(text);  // assigning an empty text would keep its room
    // An edit that does not read as the document (an order the lines cannot
    // give, new first lines that look like a UTF-16 mark to the reader) is
    // not written.
    result = readsAs(want, view(edited));
    if (result < 0) return result;
    if (result == 0) return cannotEdit(want);
    out.text = std::move(edited);
    out.use = true;
    return 0;
}

}  // namespace

int prepareLayoutText(IniFile *file, const char *path, platform::PathForm form, bool fromBase, bool mayStream,
                      LayoutText &out) {
    try {
        return prepare(file, path, form, fromBase, mayStream, out);
    } catch (const std::bad_alloc &) {
        return INI_ERR_NOMEM;
    }
}

}  // namespace qxini
