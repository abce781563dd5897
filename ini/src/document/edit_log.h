// What a document remembers of the file it was loaded from (or last saved
// to) and of the changes made to it since through iniSetValue, iniRemoveItem
// and iniRemoveSection, so that a save can apply those changes to the file
// as another writer may have left it, instead of undoing that writer's.
#ifndef QXINI_EDIT_LOG_H
#define QXINI_EDIT_LOG_H

#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "core/lib_allocator.h"
#include "qxini/ini.h"

namespace qxini {

// One key as it stood when the document was loaded or saved.
struct LoggedKey {
    LibText section;
    LibText key;
    bool existed = false;
    LibText value;
};

// A section removed as a whole; its keys are logged one by one too.
struct LoggedSection {
    LibText name;
};

// Finds a logged key by its lookup form (see edit_log.cpp).
struct LogFormHash {
    std::size_t operator()(const LibText &form) const { return std::hash<std::string_view>()(view(form)); }
};
using LogIndex =
    std::unordered_map<LibText, int, LogFormHash, std::equal_to<LibText>, LibAllocator<std::pair<const LibText, int>>>;

struct EditLog {
    LibVector<LoggedKey> keys;
    LogIndex keyIndex;  // lookup form of section, NUL, lookup form of key -> index into keys
    LibVector<LoggedSection> removedSections;
    // The conflict the last save met, for iniGetConflict.
    bool conflict = false;
    LibText conflictSection;
    LibText conflictKey;
};

// The file the document's content came from: where, and how it was then.
struct FileBase {
    bool known = false;  // loaded from or saved to file->path
    std::uint64_t size = 0;
    std::uint64_t lastWriteTime = 0;
    // A save merged other writers' changes into the file that the document
    // does not hold, so only the logged changes may ever be written there.
    bool diverged = false;
};

// Whether a file of size bytes with that last-write time (exists false: no
// file) is still the one the base describes: another writer has changed it
// otherwise (or a merged save made it hold more than the document).
inline bool stillAsBase(const FileBase &base, bool exists, std::uint64_t size, std::uint64_t lastWriteTime) {
    return base.known && !base.diverged && exists && size == base.size && lastWriteTime == base.lastWriteTime;
}

// The library's part of an IniFile, behind its public fields; iniCreate
// makes every document this way.
struct DocumentBlock {
    IniFile file;
    EditLog *log;  // none until the first logged change or conflict
    FileBase base;
    // Where iniFindSection found the last two sections it found in the
    // section list, the last first: hints, checked before they are used, for
    // a walk through the sections in order that looks at another section
    // between two steps.
    int foundPositions[2] = {0, 0};
};

inline DocumentBlock *blockOf(IniFile *file) { return reinterpret_cast<DocumentBlock *>(file); }
inline const DocumentBlock *blockOf(const IniFile *file) { return reinterpret_cast<const DocumentBlock *>(file); }

// What logKey added, so that a change that then fails takes it back.
struct LogUndo {
    bool createdLog = false;
    bool addedKey = false;
};

// Logs how the key stands before a change of it (only its first change since
// the base counts). False when memory runs out (nothing logged).
bool logKey(IniFile *file, const char *section, const char *key, LogUndo *undo = nullptr);
// Takes back what logKey added, for a change that failed.
void undoLogKey(IniFile *file, const LogUndo &undo);
// Logs the section's keys and its removal before iniRemoveSection.
bool logSectionRemoval(IniFile *file, const char *section);

// A new base after a load or a save of the file at file->path; the log and
// any conflict are forgotten. diverged tells that the save wrote a merge with
// other writers' changes that the document does not hold.
void setBase(IniFile *file, std::uint64_t size, std::uint64_t lastWriteTime, bool diverged);
// Forgets the base and the log (a load that failed, say).
void clearBase(IniFile *file);
// Remembers the key a save met in conflict (INI_ERR_NOMEM when memory runs out), or
// forgets the last one (a save begins).
int noteConflict(IniFile *file, std::string_view section, std::string_view key);
void forgetConflict(IniFile *file);

void destroyLog(IniFile *file);

}  // namespace qxini

#endif
