// The temporary file of a safe save: its name next to the target, and its
// exclusive creation, so that concurrent saves never share a file, with the
// files of saves that died reclaimed on the way.
//
// Whose file is it? A file at a temporary name that no save holds is either
// left by a save that died (killed, or a failure that left it) or somebody
// else's. The numbered names ini$$N.TMP are this library's own, so any
// regular file there that no save holds is reclaimed. The fixed name (site.ini
// -> site.TMP) is a name anyone may use, so a file there is reclaimed only when
// it carries the mark that the platform layer gives every file a save creates
// until its rename (see createExclusive in platform/file.h: the sticky bit on
// POSIX, hidden and system together on Windows, both given by the creation
// itself, so no moment exists in which a save's file lacks it). A file at the
// fixed name without that mark (a user's own site.TMP, a folder) is left
// alone, and the save goes on through the numbered names instead; saves that
// meet such a file do not exclude each other through the fixed name then,
// but each still writes a file of its own. What the mark cannot cover is a
// kill on Windows in the moment between the file's taking the target's
// attributes and its rename: that file, whole, stays.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/file.h"
#include "qxini/ini.h"
#include "writing/temp_file.h"
#include "core/text.h"

namespace qxini {
namespace {

constexpr int tempNameTries = 1000;
// Times one name is tried again after its file was reclaimed or taken away
// in a race; a save that keeps losing it gives the name up.
constexpr int sameNameTries = 16;

bool isSeparator(char ch) { return ch == '\\' || ch == '/'; }

bool hasDrive(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// Copies the pieces one after another into out; false when they and the NUL
// do not fit in size bytes (out then holds an empty string).
bool joinInto(char *out, std::size_t size, std::initializer_list<std::string_view> pieces) {
    std::size_t total = 0;
    for (const std::string_view piece : pieces) total += piece.size();
    if (size == 0) return false;
    if (total + 1 > size) {
        out[0] = '\0';
        return false;
    }
    std::size_t at = 0;
    for (const std::string_view piece : pieces) {
        std::memcpy(out + at, piece.data(), piece.size());
        at += piece.size();
    }
    out[at] = '\0';
    return true;
}

}  // namespace

std::size_t directoryPartLength(std::string_view path) {
    const std::size_t last = path.find_last_of("\\/");
    if (last != std::string_view::npos) return last + 1;
    return hasDrive(path) ? 2 : 0;
}

bool numberedTempName(std::string_view target, int index, char *out, std::size_t size) {
    char number[16];
    std::snprintf(number, sizeof number, "%d", index);
    return joinInto(out, size, {qxini::head(target, directoryPartLength(target)), "ini$$", number, ".TMP"});
}

// The extension becomes TMP only when the last dot lies in the file name and
// a separator precedes it; a bare name gets ".TMP" appended, and a name whose
// extension already is TMP gets a second one so it never names the target.
bool fixedTempName(std::string_view target, char *out, std::size_t size) {
    const std::size_t dot = target.rfind('.');
    std::size_t separator = std::string_view::npos;
    for (std::size_t i = target.size(); i > 0; --i) {
        if (isSeparator(target[i - 1])) {
            separator = i - 1;
            break;
        }
    }
    if (dot != std::string_view::npos && separator != std::string_view::npos && dot > separator) {
        if (qxini::tail(target, dot + 1) == "TMP") return joinInto(out, size, {target, ".TMP"});
        return joinInto(out, size, {qxini::head(target, dot + 1), "TMP"});
    }
    return joinInto(out, size, {target, ".TMP"});
}

namespace {

using platform::CreateResult;
using platform::ReclaimResult;

// What one try at a name came to. again: the name was free or freed, or was
// taken away in a race, and may be tried once more; held: a live save has it;
// other: something that is not a save's file is there.
// tooLong: the system refuses the name as too long.
enum class Attempt { created, again, held, other, noStream, failed, tooLong };

Attempt tryName(const char *temp, bool markedOnly, std::FILE **stream, platform::PathForm form) {
    switch (platform::createExclusive(temp, stream, form)) {
    case CreateResult::created: return Attempt::created;
    case CreateResult::lost: return Attempt::again;
    case CreateResult::noStream: return Attempt::noStream;
    case CreateResult::failed: return Attempt::failed;
    case CreateResult::tooLong: return Attempt::tooLong;
    case CreateResult::nameTaken: break;
    }
    switch (platform::reclaimStale(temp, markedOnly, form)) {
    case ReclaimResult::reclaimed: return Attempt::again;
    case ReclaimResult::live: return Attempt::held;
    case ReclaimResult::other: break;
    }
    return Attempt::other;
}

// Tries one name until it is created or found held or unusable; again only
// when it kept changing hands. With markedOnly a file there that no save holds
// is reclaimed only when a save made it.
Attempt settleName(const char *temp, bool markedOnly, std::FILE **stream, platform::PathForm form) {
    Attempt outcome = Attempt::again;
    for (int attempt = 0; attempt < sameNameTries && outcome == Attempt::again; ++attempt)
        outcome = tryName(temp, markedOnly, stream, form);
    return outcome;
}

// Numbered names after this save's own that are still taken belong to live
// saves or to dead ones; the dead ones' files go now, up to the first free name.
void reclaimFollowing(std::string_view target, int index, platform::PathForm form) {
    char name[INI_TEMP_PATH_SIZE];
    for (++index; index < tempNameTries && numberedTempName(target, index, name, sizeof name); ++index) {
        if (!platform::lookUpFile(name, form).exists) return;
        platform::reclaimStale(name, false, form);
    }
}

}  // namespace

int openTempFile(const char *target, bool unique, char *temp, std::FILE **stream, platform::PathForm form) {
    *stream = nullptr;
    const std::string_view path = target;
    if (!unique) {
        if (!fixedTempName(path, temp, INI_TEMP_PATH_SIZE)) return INI_ERR_TEMP_CREATE;
        switch (settleName(temp, true, stream, form)) {
        case Attempt::created: return INI_OK;
        case Attempt::again:
        case Attempt::held: return INI_ERR_TEMP_BUSY;
        case Attempt::tooLong: return INI_ERR_NAME_TOO_LONG;
        case Attempt::other: break;  // not a save's file: it stays, the numbered names serve
        default: return INI_ERR_OPEN_WRITE;
        }
    }
    for (int index = 0; index < tempNameTries; ++index) {
        if (!numberedTempName(path, index, temp, INI_TEMP_PATH_SIZE)) return INI_ERR_TEMP_CREATE;
        switch (settleName(temp, false, stream, form)) {
        case Attempt::created: reclaimFollowing(path, index, form); return INI_OK;
        case Attempt::noStream: return INI_ERR_OPEN_WRITE;
        case Attempt::failed: return INI_ERR_TEMP_CREATE;
        case Attempt::tooLong: return INI_ERR_NAME_TOO_LONG;
        default: break;  // held, no save's file, or never settled: the next name
        }
    }
    return INI_ERR_TEMP_NAMES;
}

}  // namespace qxini

// INI_OK with *stream open for binary writing and temp its name; the file is held
// (see platform/file.h) until the stream closes. A name taken by a file that
// no save holds any more is reclaimed and used (at the fixed name only a
// save's own file; another one there sends the save to the numbered names,
// and temp is one of those). INI_ERR_TEMP_CREATE when the
// name does not fit INI_TEMP_PATH_SIZE or a numbered file cannot be created
// for another reason than a taken name; INI_ERR_TEMP_NAMES when all 1000
// numbered names are held by saves in progress (or are no files);
// INI_ERR_OPEN_WRITE when the file was made but no stream could be had (the
// empty file stays, for a later save to reclaim) or the fixed name cannot be
// created; INI_ERR_TEMP_BUSY when a save in progress holds the fixed name;
// INI_ERR_NAME_TOO_LONG when the system refuses the name as too long (a
// temporary name may be longer than its target's); INI_ERR_INVALID for a none
// argument.
extern "C" int iniOpenTempFile(const char *target, int unique, char *temp, FILE **stream) {
    if (stream == nullptr) return INI_ERR_INVALID;
    *stream = nullptr;
    if (target == nullptr || temp == nullptr) return INI_ERR_INVALID;
    return qxini::openTempFile(target, unique != 0, temp, stream, qxini::platform::PathForm::ansi);
}
