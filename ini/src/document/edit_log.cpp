// The document's log of its own changes since its base (the load or the last
// save): each changed key as it stood at the base, logged at its first
// change, and the sections removed whole.
#include "document/edit_log.h"
#include "core/text.h"

#include <new>

#include "core/alloc.h"

namespace qxini {
namespace {

// Creates the log on first use, so null here means memory ran out. Code that must not create one,
// such as undoLogKey and forgetConflict, reads blockOf(file)->log directly.
EditLog *logOf(IniFile *file) {
    DocumentBlock *block = blockOf(file);
    if (block->log == nullptr) {
        void *room = allocate(sizeof(EditLog));
        if (room == nullptr) return nullptr;
        // If the constructor throws, there is no object to destroy, only raw room to release, and
        // block->log is still null.
        try {
            block->log = new (room) EditLog();
        } catch (const std::bad_alloc &) {
            release(room);
            return nullptr;
        }
    }
    return block->log;
}

// Names are stored trimmed, so iniCompareText's equality is equality of the
// upper-case forms.
void appendLookupForm(LibText &form, std::string_view name, bool caseSensitive) {
    const std::size_t at = form.size();
    form += name;
    if (!caseSensitive)
        for (std::size_t i = at; i < form.size(); ++i) form[i] = static_cast<char>(upper(form[i]));
}

// The NUL keeps the two names apart: sections "a" and "ab" with keys "bc" and "c" would otherwise
// both give "abc".
LibText indexForm(std::string_view section, std::string_view key, bool caseSensitive) {
    LibText form;
    appendLookupForm(form, trim(section), caseSensitive);
    form += '\0';
    appendLookupForm(form, trim(key), caseSensitive);
    return form;
}

}  // namespace

bool logKey(IniFile *file, const char *section, const char *key, LogUndo *undo) {
    // Must be read before logOf, which may create the log and so hide that this call did.
    const bool hadLog = blockOf(file)->log != nullptr;
    EditLog *log = logOf(file);
    if (log == nullptr) return false;
    LogUndo made;
    made.createdLog = !hadLog;
    // Handed out before the lookup, so a key that is already logged returns with addedKey false
    // and undoLogKey leaves its earlier entry alone.
    if (undo != nullptr) *undo = made;
    try {
        const bool caseSensitive = file->caseSensitive != 0;
        LibText form = indexForm(section, key, caseSensitive);
        // A key changed from 1 to 2 and then to 3 keeps the logged value 1.
        if (log->keyIndex.find(form) != log->keyIndex.end()) return true;
        LoggedKey logged;
        logged.section = trim(section);
        logged.key = trim(key);
        const IniItem *item = iniFindItem(iniFindSection(file, section), file->caseSensitive, key);
        logged.existed = item != nullptr;
        if (item != nullptr && item->value != nullptr) logged.value = item->value;
        log->keys.push_back(std::move(logged));
        // keys and keyIndex must hold the same entries, so a failed emplace takes the pushed key
        // back before the outer handler reports failure.
        try {
            log->keyIndex.emplace(std::move(form), static_cast<int>(log->keys.size()) - 1);
        } catch (const std::bad_alloc &) {
            log->keys.pop_back();
            throw;
        }
        made.addedKey = true;
        if (undo != nullptr) *undo = made;
        return true;
    } catch (const std::bad_alloc &) {
        if (made.createdLog) destroyLog(file);
        return false;
    }
}

// Takes back the last entry of keys, so it must run before another key is logged.
void undoLogKey(IniFile *file, const LogUndo &undo) {
    EditLog *log = blockOf(file)->log;
    if (log == nullptr) return;
    if (undo.createdLog) {
        destroyLog(file);
        return;
    }
    if (!undo.addedKey || log->keys.empty()) return;
    const LoggedKey &last = log->keys.back();
    // The index entry goes first, because last refers into the element that pop_back destroys.
    log->keyIndex.erase(indexForm(view(last.section), view(last.key), file->caseSensitive != 0));
    log->keys.pop_back();
}

bool logSectionRemoval(IniFile *file, const char *section) {
    IniSection *found = iniFindSection(file, section);
    if (found == nullptr) return true;
    const int count = iniListCount(found->items);
    for (int position = 1; position <= count; ++position) {
        IniItem *item = nullptr;
        iniListGet(found->items, position, &item);
        if (item != nullptr && item->key != nullptr && !logKey(file, found->name, item->key)) return false;
    }
    // A section without keys never reaches logKey, so the log may still have to be created here.
    EditLog *log = logOf(file);
    if (log == nullptr) return false;
    try {
        // Recorded only after every key was logged, so a listed section has its old values in
        // keys.
        log->removedSections.push_back({LibText(trim(section))});
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

void setBase(IniFile *file, std::uint64_t size, std::uint64_t lastWriteTime, bool diverged) {
    DocumentBlock *block = blockOf(file);
    // The logged values describe the previous base and mean nothing against the new one.
    destroyLog(file);
    block->base.known = true;
    block->base.size = size;
    block->base.lastWriteTime = lastWriteTime;
    block->base.diverged = diverged;
}

void clearBase(IniFile *file) {
    DocumentBlock *block = blockOf(file);
    destroyLog(file);
    block->base = FileBase();
}

int noteConflict(IniFile *file, std::string_view section, std::string_view key) {
    EditLog *log = logOf(file);
    if (log == nullptr) return INI_ERR_NOMEM;
    try {
        log->conflict = true;
        log->conflictSection = section;
        log->conflictKey = key;
        return INI_OK;
    } catch (const std::bad_alloc &) {
        return INI_ERR_NOMEM;
    }
}

void forgetConflict(IniFile *file) {
    EditLog *log = blockOf(file)->log;
    // The names stay behind, but iniGetConflict checks the flag before it reads them.
    if (log != nullptr) log->conflict = false;
}

void destroyLog(IniFile *file) {
    DocumentBlock *block = blockOf(file);
    if (block->log == nullptr) return;
    // The log was built by placement new in allocated room, so destruction and release are
    // separate steps; the null afterwards lets logOf start a new log.
    block->log->~EditLog();
    release(block->log);
    block->log = nullptr;
}

}  // namespace qxini

// 1 with the names of the key the last save met in conflict, 0 when it met none.
extern "C" int iniGetConflict(const IniFile *file, const char **section, const char **key) {
    // The names returned point into the log, so they last only until it is destroyed or another
    // conflict is noted.
    if (file == nullptr || section == nullptr || key == nullptr) return INI_ERR_INVALID;
    *section = nullptr;
    *key = nullptr;
    const qxini::EditLog *log = qxini::blockOf(file)->log;
    if (log == nullptr || !log->conflict) return 0;
    *section = log->conflictSection.c_str();
    *key = log->conflictKey.c_str();
    return 1;
}
