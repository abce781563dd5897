// The temporary file of a safe save: its name next to the target, and its
// creation, exclusive for numbered names so that concurrent saves into one
// directory never share a file.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "output.h"
#include "platform/file.h"
#include "qxini/ini.h"
#include "temp_name.h"
#include "text.h"

namespace qxini {
namespace {

constexpr int tempNameTries = 1000;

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

}  // namespace qxini

// 0 with *stream open for binary writing and temp its name; INI_ERR_TEMP_CREATE
// when the name does not fit INI_TEMP_PATH_SIZE or the file cannot be created
// for another reason than a taken name; INI_ERR_TEMP_NAMES when 1000 numbered
// names are taken; INI_ERR_OPEN_WRITE when the file was made but no stream
// could be had (the empty file stays); INI_ERR_INVALID for a none argument.
extern "C" int iniOpenTempFile(const char *target, int unique, char *temp, FILE **stream) {
    if (stream == nullptr) return INI_ERR_INVALID;
    *stream = nullptr;
    if (target == nullptr || temp == nullptr) return INI_ERR_INVALID;
    const std::string_view path = target;
    if (!unique) {
        if (!qxini::fixedTempName(path, temp, INI_TEMP_PATH_SIZE)) return INI_ERR_TEMP_CREATE;
        *stream = std::fopen(temp, "wb");
        return *stream != nullptr ? INI_OK : INI_ERR_OPEN_WRITE;
    }
    for (int index = 0; index < qxini::tempNameTries; ++index) {
        if (!qxini::numberedTempName(path, index, temp, INI_TEMP_PATH_SIZE))
            return INI_ERR_TEMP_CREATE;
        switch (qxini::platform::createExclusive(temp, stream)) {
        case qxini::platform::CreateResult::created:
            if (qxini::stepFaults().streamOpen) {
                std::fclose(*stream);
                *stream = nullptr;
                return INI_ERR_OPEN_WRITE;
            }
            return INI_OK;
        case qxini::platform::CreateResult::nameTaken:
            continue;
        case qxini::platform::CreateResult::noStream:
            return INI_ERR_OPEN_WRITE;
        case qxini::platform::CreateResult::failed:
            return INI_ERR_TEMP_CREATE;
        }
    }
    return INI_ERR_TEMP_NAMES;
}
