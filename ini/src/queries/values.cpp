// Typed queries of a document: stored text, decoded text (in the document's
// scratch buffer), True/False, unsigned numbers, and values by position.
#include <cstring>
#include <string_view>

#include "core/alloc.h"
#include "qxini/ini.h"
#include "document/scratch.h"
#include "core/text.h"

namespace {

bool isBlank(const char *text) { return qxini::trim(text).empty(); }

}  // namespace

// 1 with *out the item's own value (owned by the item); 0 with *out none.
extern "C" int iniGetString(IniFile *file, const char *section, const char *key, const char **out) {
    if (out == nullptr) return INI_ERR_INVALID;
    *out = nullptr;
    IniSection *found = iniFindSection(file, section);
    if (found == nullptr) return 0;
    IniItem *item = iniFindItem(found, file->caseSensitive, key);
    if (item == nullptr) return 0;
    *out = item->value;
    file->lastLine = item->line;
    return 1;
}

// 1 with *out pointing into the document's scratch buffer, valid until the next
// decoded query; 0 when absent; INI_ERR_NOMEM when out of memory (scratch unchanged).
extern "C" int iniGetDecodedString(IniFile *file, const char *section, const char *key, const char **out) {
    if (out == nullptr) return INI_ERR_INVALID;
    *out = nullptr;
    const char *raw = nullptr;
    if (iniGetString(file, section, key, &raw) == 0) return 0;
    char *decoded = nullptr;
    const int result = iniDecodeEscapes(raw, &decoded);
    if (result < 0) return result;
    qxini::Owned<char> owned(decoded);
    const std::uint64_t needed = std::strlen(decoded) + 1;
    IniBuffer *scratch = file->scratch;
    if (scratch == nullptr) return INI_ERR_NOMEM;
    if (scratch->size < needed || scratch->size > needed + qxini::scratchSlack) {
        if (iniBufferResize(scratch, needed > qxini::scratchFloor ? needed : qxini::scratchFloor) == 0)
            return INI_ERR_NOMEM;
    }
    std::memcpy(scratch->bytes, decoded, needed);
    *out = reinterpret_cast<const char *>(scratch->bytes);
    return 1;
}

// 1 with *out 1 or 0 for True or False; 0 when absent or blank; INI_ERR_NOT_BOOLEAN otherwise.
extern "C" int iniGetBoolean(IniFile *file, const char *section, const char *key, int32_t *out) {
    if (out == nullptr) return INI_ERR_INVALID;
    const char *value = nullptr;
    if (iniGetString(file, section, key, &value) == 0 || value == nullptr) return 0;
    if (isBlank(value)) return 0;
    if (iniCompareText(value, "True") == 0) {
        *out = 1;
        return 1;
    }
    if (iniCompareText(value, "False") == 0) {
        *out = 0;
        return 1;
    }
    return INI_ERR_NOT_BOOLEAN;
}

// 1 with *out the number; 0 when absent or blank; INI_ERR_NOT_NUMBER for anything but an
// unsigned decimal number without a "-" sign.
extern "C" int iniGetInteger(IniFile *file, const char *section, const char *key, uint32_t *out) {
    if (out == nullptr) return INI_ERR_INVALID;
    const char *value = nullptr;
    if (iniGetString(file, section, key, &value) == 0 || value == nullptr) return 0;
    if (isBlank(value)) return 0;
    std::uint32_t number = 0;
    std::int32_t negative = 0;
    if (iniParseUnsigned(value, &number, &negative) == 0 || negative != 0) return INI_ERR_NOT_NUMBER;
    *out = number;
    return 1;
}

// 1 with *out the value (owned by the item) of the n-th item of the section in
// list order; 0 when the section is absent or n is not in 1..count.
extern "C" int iniGetValueByIndex(IniFile *file, const char *section, int n, const char **out) {
    if (out == nullptr) return INI_ERR_INVALID;
    IniSection *found = iniFindSection(file, section);
    if (found == nullptr) return 0;
    if (n <= 0 || n > iniListCount(found->items)) return 0;
    IniItem *item = nullptr;
    iniListGet(found->items, n, &item);
    if (item == nullptr) return 0;
    *out = item->value;
    return 1;
}
