// Removing one item or one whole section from a document, the counterpart of
// iniSetValue for callers that edit documents (the qxini command's del).
#include "document/edit_log.h"
#include "qxini/ini.h"

// 1 when the item that iniFindItem finds in the named section was removed and
// freed, 0 when the section or the key is absent, INI_ERR_INVALID for a none
// argument, INI_ERR_NOMEM (nothing removed) when the removal cannot be logged.
extern "C" int iniRemoveItem(IniFile *file, const char *section, const char *key) {
    if (file == nullptr || section == nullptr || key == nullptr) return INI_ERR_INVALID;
    IniSection *found = iniFindSection(file, section);
    const int position = iniFindItemIndex(found, file->caseSensitive, key);
    if (position <= 0) return 0;
    // A removal that cannot be logged would be undone by a merging save.
    if (!qxini::logKey(file, found->name, key)) return INI_ERR_NOMEM;
    IniItem *item = nullptr;
    iniListRemove(found->items, position, &item);
    iniItemDestroy(item);
    return 1;
}

// 1 when the named section was removed and freed with its items (`current`
// cleared when it was that section), 0 when it is absent, INI_ERR_INVALID for
// a none argument, INI_ERR_NOMEM (nothing removed) when the removal cannot be
// logged.
extern "C" int iniRemoveSection(IniFile *file, const char *section) {
    if (file == nullptr || section == nullptr) return INI_ERR_INVALID;
    const int position = iniFindSectionIndex(file, section);
    if (position <= 0) return 0;
    if (!qxini::logSectionRemoval(file, section)) return INI_ERR_NOMEM;
    IniSection *found = nullptr;
    iniListRemove(file->sections, position, &found);
    if (file->current == found) file->current = nullptr;
    iniSectionDestroy(found);
    return 1;
}
