// Joining numbered continuation lines ("Desc Line0001", "Desc Line0002", ...)
// back into one item after a load. The writer splits values that are too long
// for one line this way; hand-written files may use the same form. Also the
// one rule of merging repeated keys, for the keys joining makes equal and for
// those a load leaves for its sort.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/alloc.h"
#include "reading/continuation_key.h"
#include "reading/parse_observer.h"
#include "document/fold.h"
#include "core/format.h"
#include "document/list_internal.h"
#include "document/name_index.h"
#include "qxini/ini.h"
#include "document/records.h"
#include "core/text.h"

namespace qxini {

ContinuationKey parseContinuationKey(std::string_view key) {
    ContinuationKey result;
    const std::size_t at = key.rfind(continuationMarker);
    if (at == std::string_view::npos) return result;
    const std::string_view digits = key.substr(at + continuationMarker.size());
    if (digits.empty()) return result;
    for (char c : digits) {
        if (!isDigit(c)) return result;
    }
    int32_t part = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), part);
    if (error != std::errc() || end != digits.data() + digits.size()) return result;
    const std::string_view base = trimRight(key.substr(0, at));
    if (base.empty()) return result;
    result.valid = true;
    result.part = part;
    result.baseLength = base.size();
    return result;
}

}  // namespace qxini

namespace {

constexpr int32_t firstPart = 1;

using qxini::ContinuationKey;
using qxini::parseContinuationKey;

IniItem *itemAt(const IniSection *section, int position) {
    return qxini::slotPointer<IniItem>(qxini::listSlot(section->items, position));
}

// The key at a position known to be in 1..count.
std::string_view keyAt(const IniSection *section, int position) {
    const IniItem *item = itemAt(section, position);
    return item == nullptr || item->key == nullptr ? std::string_view() : item->key;
}

bool hasContinuationKeys(const IniSection *section) {
    const int count = iniListCount(section->items);
    for (int position = 1; position <= count; ++position) {
        if (parseContinuationKey(keyAt(section, position)).valid) return true;
    }
    return false;
}

// Gives to the value of from; false (nothing changed) when memory runs out.
// A value that lies in from's own block is copied, since it goes with from.
bool takeValue(IniItem *to, IniItem *from) {
    char *value = from->value;
    if (value != nullptr && qxini::inBlock(qxini::blockOf(from), value)) {
        value = qxini::copyText(value, std::strlen(value));
        if (value == nullptr) return false;
    } else {
        from->value = nullptr;
    }
    qxini::releaseText(qxini::blockOf(to), to->value);
    to->value = value;
    return true;
}

// The reader stores lines with continuation keys without merging repeated
// ones, since only their joined keys can be compared. With uniqueNames this
// merges what joining left with an equal key under the rule of a repeated key
// line: the earlier position stays, the later item gives value, line and
// quote. INI_OK, or INI_ERR_NOMEM when memory runs out (merges so far stay).
int mergeEqualKeys(IniSection *section, bool caseSensitive, qxini::ParseObserver *observer) {
    IniList *items = section->items;
    const int count = iniListCount(items);
    const IniCompareFn compare = caseSensitive ? iniCompareKeyExact : iniCompareKey;
    qxini::NameIndex seen;  // positions among the items kept so far
    int kept = 0;
    int position = 1;
    int result = 0;
    const auto keep = [&](IniItem *item) {
        ++kept;
        std::memcpy(qxini::listSlot(items, kept), &item, sizeof item);
    };
    for (; position <= count; ++position) {
        IniItem *item = itemAt(section, position);
        const std::string_view key = qxini::trim(item->key != nullptr ? item->key : "");
        const std::uint64_t hash = qxini::hashName(key, caseSensitive);
        if (!seen.reserve()) {
            result = INI_ERR_NOMEM;
            break;
        }
        const qxini::NameIndex::Probe probe = seen.probe(hash, [&](std::uint32_t p) {
            const void *slot = qxini::listSlot(items, static_cast<int>(p));
            return compare(item->key, slot) == 0;
        });
        if (probe.found == 0) {
            keep(item);
            seen.fill(probe, hash, static_cast<std::uint32_t>(kept));
            continue;
        }
        IniItem *earlier = itemAt(section, static_cast<int>(probe.found));
        if (!takeValue(earlier, item)) {
            result = INI_ERR_NOMEM;
            break;
        }
        if (observer != nullptr) observer->merged(section, earlier, item);
        earlier->line = item->line;
        earlier->quote = item->quote;
        iniItemDestroy(item);
    }
    for (; position <= count; ++position) keep(itemAt(section, position));
    qxini::listHeader(items)->count = kept;
    return result;
}

// A joined value without quotes reads as the one line it stands for would:
// trimmed, and stripped of enclosing quotes as parseFlags say. Only a run
// whose later parts were quoted can need it (their blanks and quotes survive
// the part's own reading); without it the writer could not write the value
// back as it is.
void readAsOneLine(IniItem *item, int parseFlags) {
    if (item->quote != 0) return;
    const std::string_view trimmed = qxini::trim(item->value);
    std::memmove(item->value, trimmed.data(), trimmed.size());
    item->value[trimmed.size()] = '\0';
    iniStripQuotes(item, parseFlags);
}

}  // namespace

// Whether key is a continuation part, with its number and the length of its
// base.
extern "C" int iniContinuationPart(const char *key, int32_t *part, size_t *baseLength) {
    if (key == nullptr) return 0;
    const ContinuationKey parsed = parseContinuationKey(key);
    if (!parsed.valid) return 0;
    if (part != nullptr) *part = parsed.part;
    if (baseLength != nullptr) *baseLength = parsed.baseLength;
    return 1;
}

// 1 with [*start, *end] set to the next run at or after position from (a part
// 1 followed by parts other than 1), 0 when there is none.
extern "C" int iniFindContinuationRun(IniSection *section, int from, int *start, int *end) {
    if (start == nullptr || end == nullptr) return INI_ERR_INVALID;
    if (section == nullptr) return 0;
    const int count = iniListCount(section->items);
    if (from < 1) from = 1;
    bool open = false;
    for (int position = from; position <= count; ++position) {
        ContinuationKey key = parseContinuationKey(keyAt(section, position));
        if (!key.valid || key.part == firstPart) {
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

namespace {

// Makes the item at start carry the base key and the values of start..end
// concatenated, and removes and frees the others (INI_OK, or INI_ERR_NOMEM
// with nothing changed), telling the observer when there is one. The range
// lies inside the item list.
int joinRun(IniSection *section, int start, int end, qxini::ParseObserver *observer) {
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
    const std::string_view firstKey = first->key == nullptr ? "" : first->key;
    ContinuationKey key = parseContinuationKey(firstKey);
    const std::size_t baseLength = key.valid ? key.baseLength : firstKey.size();
    char *base = qxini::copyText(firstKey.data(), baseLength);
    if (base == nullptr) return INI_ERR_NOMEM;

    qxini::releaseText(qxini::blockOf(first), first->key);
    qxini::releaseText(qxini::blockOf(first), first->value);
    first->key = base;
    first->value = joined.release();
    for (int position = start + 1; position <= end; ++position) {
        IniItem *part = qxini::listAt<IniItem>(section->items, position);
        if (observer != nullptr) observer->joined(section, first, part);
        iniItemDestroy(part);
    }
    if (end > start) qxini::listRemoveRange(section->items, start + 1, end);
    if (observer != nullptr) observer->runJoined(section, first);
    return 0;
}

}  // namespace

// Makes the item at start carry the base key and the values of start..end
// concatenated, and removes and frees the others. INI_OK, INI_ERR_NOMEM when memory runs out
// (nothing changed), INI_ERR_INVALID for a range that is not inside the item list.
extern "C" int iniJoinContinuationRun(IniSection *section, int start, int end) {
    if (section == nullptr) return INI_ERR_INVALID;
    const int count = iniListCount(section->items);
    if (start < 1 || end < start || end > count) return INI_ERR_INVALID;
    return joinRun(section, start, end, nullptr);
}

namespace qxini {

int mergeContinuations(IniFile *file, ParseObserver *observer) {
    if (file == nullptr) return INI_ERR_NOMEM;
    const int sections = iniListCount(file->sections);
    for (int i = 1; i <= sections; ++i) {
        IniSection *section = qxini::listAt<IniSection>(file->sections, i);
        if (section == nullptr || !hasContinuationKeys(section)) continue;
        int from = 1;
        int start = 0;
        int end = 0;
        while (iniFindContinuationRun(section, from, &start, &end) == 1) {
            int result = joinRun(section, start, end, observer);
            if (result < 0) return result;
            readAsOneLine(qxini::listAt<IniItem>(section->items, start), static_cast<int>(file->parseFlags));
            from = start + 1;
        }
        if (file->uniqueNames != 0) {
            int result = mergeEqualKeys(section, file->caseSensitive != 0, observer);
            if (result < 0) return result;
        }
    }
    return 0;
}

bool sameKey(const IniItem *a, const IniItem *b, bool caseSensitive) {
    if (a->key == nullptr || b->key == nullptr) return false;
    // Walked together to the first difference, without measuring either: the
    // neighbours a sort compares mostly differ a few bytes in.
    for (const char *x = a->key, *y = b->key;; ++x, ++y) {
        if (*x != *y && (caseSensitive || upper(*x) != upper(*y))) return false;
        if (*x == '\0') return true;
    }
}

void mergeRepeat(void *slot, IniItem *later) {
    IniItem *earlier = slotPointer<IniItem>(slot);
    // Equal keys of the same length differ at most in the case of letters.
    std::memcpy(later->key, earlier->key, std::strlen(later->key));
    std::memcpy(slot, &later, sizeof later);
    iniItemDestroy(earlier);
}

void mergeSortedEqualKeys(IniSection *section, bool caseSensitive) {
    IniList *items = section->items;
    const int count = iniListCount(items);
    int kept = 0;
    for (int position = 1; position <= count; ++position) {
        IniItem *item = itemAt(section, position);
        const IniItem *earlier = kept > 0 ? itemAt(section, kept) : nullptr;
        if (earlier != nullptr && item != nullptr && sameKey(earlier, item, caseSensitive)) {
            mergeRepeat(listSlot(items, kept), item);
            continue;
        }
        ++kept;
        std::memcpy(listSlot(items, kept), &item, sizeof item);
    }
    listHeader(items)->count = kept;
}

}  // namespace qxini

// Joins every run of every section and, with uniqueNames, merges the items
// whose keys became equal; INI_OK, or INI_ERR_NOMEM (also for a none document), in which case
// the runs joined so far stay joined and later ones are not.
extern "C" int iniMergeContinuations(IniFile *file) { return qxini::mergeContinuations(file, nullptr); }
