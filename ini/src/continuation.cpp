// Joining numbered continuation lines ("Desc Line0001", "Desc Line0002", ...)
// back into one item after a load. The writer splits values that are too long
// for one line this way; hand-written files may use the same form.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "alloc.h"
#include "list_internal.h"
#include "qxini/ini.h"
#include "text.h"

namespace {

constexpr std::string_view kMarker = " Line";
constexpr int32_t kFirstPart = 1;

struct ContinuationKey {
    bool valid = false;
    int32_t part = 0;
    std::size_t baseLength = 0;
};

// Whether key is "<base> Line<digits>" with the digits after the first
// " Line" forming a number that fits a signed 32-bit long.
ContinuationKey parseContinuationKey(const char *key) {
    ContinuationKey result;
    if (key == nullptr) return result;
    std::string_view text(key);
    std::size_t at = text.find(kMarker);
    if (at == std::string_view::npos) return result;
    std::string_view digits = qxini::tail(text, at + kMarker.size());
    if (digits.empty()) return result;
    for (char c : digits) {
        if (!qxini::isDigit(c)) return result;
    }
    int32_t part = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), part);
    if (error != std::errc() || end != digits.data() + digits.size()) return result;
    result.valid = true;
    result.part = part;
    result.baseLength = at;
    return result;
}

const char *keyAt(const IniSection *section, int position) {
    const IniItem *item = qxini::listAt<IniItem>(section->items, position);
    return item == nullptr ? nullptr : item->key;
}

}  // namespace

// 1 with [*start, *end] set to the next run at or after position from (a part
// 1 followed by parts other than 1), 0 when there is none (or no section);
// INI_ERR_INVALID for a none start or end.
extern "C" int iniFindContinuationRun(IniSection *section, int from, int *start, int *end) {
    if (start == nullptr || end == nullptr) return INI_ERR_INVALID;
    if (section == nullptr) return 0;
    const int count = iniListCount(section->items);
    if (from < 1) from = 1;
    bool open = false;
    for (int position = from; position <= count; ++position) {
        ContinuationKey key = parseContinuationKey(keyAt(section, position));
        if (!key.valid || key.part == kFirstPart) {
            if (open) return 1;
            if (key.valid) {
                *start = position;
                *end = position;
                open = true;
            }
        } else if (open) {
            *end = position;
        }
    }
    return open ? 1 : 0;
}

// Makes the item at start carry the base key and the values of start..end
// concatenated, and removes and frees the others. 0, INI_ERR_NOMEM when memory runs out
// (nothing changed), INI_ERR_INVALID for a range that is not inside the item list.
extern "C" int iniJoinContinuationRun(IniSection *section, int start, int end) {
    if (section == nullptr) return INI_ERR_INVALID;
    const int count = iniListCount(section->items);
    if (start < 1 || end < start || end > count) return INI_ERR_INVALID;
    std::size_t total = 0;
    for (int position = start; position <= end; ++position) {
        const IniItem *item = qxini::listAt<IniItem>(section->items, position);
        if (item != nullptr && item->value != nullptr) total += std::strlen(item->value);
    }
    qxini::Owned<char> joined(static_cast<char *>(qxini::allocate(total + 1)));
    if (!joined) return INI_ERR_NOMEM;
    char *cursor = joined.get();
    for (int position = start; position <= end; ++position) {
        const IniItem *item = qxini::listAt<IniItem>(section->items, position);
        if (item == nullptr || item->value == nullptr) continue;
        std::size_t length = std::strlen(item->value);
        std::memcpy(cursor, item->value, length);
        cursor += length;
    }
    *cursor = '\0';

    IniItem *first = qxini::listAt<IniItem>(section->items, start);
    if (first == nullptr) return INI_ERR_INVALID;
    // A base key of any length is kept whole.
    ContinuationKey key = parseContinuationKey(first->key);
    const std::size_t baseLength =
        key.valid ? key.baseLength : (first->key == nullptr ? 0 : std::strlen(first->key));
    char *base = qxini::copyText(first->key == nullptr ? "" : first->key, baseLength);
    if (base == nullptr) return INI_ERR_NOMEM;

    qxini::release(first->key);
    qxini::release(first->value);
    first->key = base;
    first->value = joined.release();
    for (int position = start + 1; position <= end; ++position) {
        iniItemDestroy(qxini::listAt<IniItem>(section->items, position));
    }
    if (end > start) qxini::listRemoveRange(section->items, start + 1, end);
    return 0;
}

// Joins every run of every section; 0, or INI_ERR_NOMEM (also for a none document), in
// which case the runs joined so far stay joined and later ones are not.
extern "C" int iniMergeContinuations(IniFile *file) {
    if (file == nullptr) return INI_ERR_NOMEM;
    const int sections = iniListCount(file->sections);
    for (int i = 1; i <= sections; ++i) {
        IniSection *section = qxini::listAt<IniSection>(file->sections, i);
        int from = 1;
        int start = 0;
        int end = 0;
        while (iniFindContinuationRun(section, from, &start, &end) == 1) {
            int result = iniJoinContinuationRun(section, start, end);
            if (result < 0) return result;
            from = start + 1;
        }
    }
    return 0;
}
