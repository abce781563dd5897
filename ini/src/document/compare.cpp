// Name comparison of the document: iniCompareText (letter case and surrounding
// white space ignored) and the four list comparators built on it or on plain
// byte order. Sections and items both begin with their name, so one set of
// comparators serves both.
#include <cstring>

#include "document/list_internal.h"
#include "qxini/ini.h"
#include "core/text.h"

namespace {

bool onlySpace(const char *text) {
    while (*text != '\0') {
        if (!qxini::isSpace(*text)) return false;
        ++text;
    }
    return true;
}

// strcmp order of unsigned bytes as -1, 0 or 1; none sorts before any text.
int compareExact(const char *a, const char *b) {
    if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
    int r = std::strcmp(a, b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// The name of the record that a slot points to (none for a none record).
const char *slotName(const void *slot) {
    if (slot == nullptr) return nullptr;
    const auto *record = qxini::slotPointer<const char *const>(slot);
    return record == nullptr ? nullptr : *record;
}

}  // namespace

// -1, 0 or 1 comparing a and b by upper-case bytes, leading and trailing
// white space ignored (a name and its prefix followed only by blanks, of any
// kind, are equal); none sorts before everything else.
extern "C" int iniCompareText(const char *a, const char *b) {
    if (a != nullptr) {
        while (qxini::isSpace(*a)) ++a;
    }
    if (b != nullptr) {
        while (qxini::isSpace(*b)) ++b;
    }
    if (a == nullptr) return b == nullptr ? 0 : -1;
    if (b == nullptr) return 1;
    for (; *a != '\0'; ++a, ++b) {
        // Most bytes of two names that are looked up among each other are
        // equal, and then need no folding.
        if (*a == *b) continue;
        if (*b == '\0') return onlySpace(a) ? 0 : 1;
        int ua = qxini::upper(*a);
        int ub = qxini::upper(*b);
        if (ua != ub) {
            // Where one name has only trailing blanks left, it has ended.
            const bool aEnded = onlySpace(a);
            const bool bEnded = onlySpace(b);
            if (aEnded || bEnded) return aEnded == bEnded ? 0 : (aEnded ? -1 : 1);
            return ua < ub ? -1 : 1;
        }
    }
    return onlySpace(b) ? 0 : -1;
}

// A name against the name of the record in slot, by iniCompareText.
extern "C" int iniCompareKey(const void *key, const void *slot) {
    return iniCompareText(static_cast<const char *>(key), slotName(slot));
}

// A name against the name of the record in slot, byte for byte.
extern "C" int iniCompareKeyExact(const void *key, const void *slot) {
    return compareExact(static_cast<const char *>(key), slotName(slot));
}

// The names of the records in two slots, by iniCompareText.
extern "C" int iniCompareRecords(const void *slotA, const void *slotB) {
    return iniCompareText(slotName(slotA), slotName(slotB));
}

// The names of the records in two slots, byte for byte.
extern "C" int iniCompareRecordsExact(const void *slotA, const void *slotB) {
    return compareExact(slotName(slotA), slotName(slotB));
}
