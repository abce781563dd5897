// The merge of a save whose file another writer changed since the document's
// base: the changes the document logged (values set, keys and sections
// removed) applied to the file's document as it is now. A key that both
// changed, each its own way, is a conflict; nothing else of the other
// writer's is touched.
#include <cstring>

#include "document/edit_log.h"
#include "layout/layout_save.h"

namespace qxini {
namespace {

struct KeyState {
    bool exists = false;
    const IniItem *item = nullptr;
    std::string_view value;
};

KeyState stateOf(IniFile *document, const char *section, const char *key) {
    KeyState state;
    state.item = iniFindItem(iniFindSection(document, section), document->caseSensitive, key);
    state.exists = state.item != nullptr;
    if (state.item != nullptr && state.item->value != nullptr) state.value = state.item->value;
    return state;
}

bool sameState(const KeyState &a, bool exists, std::string_view value) {
    return a.exists == exists && (!exists || a.value == value);
}

int conflict(IniFile *file, std::string_view section, std::string_view key) {
    const int noted = noteConflict(file, section, key);
    return noted < 0 ? noted : INI_ERR_CONFLICT;
}

}  // namespace

int applyLoggedChanges(IniFile *file, IniFile *disk) {
    const EditLog *log = blockOf(file)->log;
    if (log == nullptr) return INI_OK;
    for (const LoggedKey &logged : log->keys) {
        const char *section = logged.section.c_str();
        const char *key = logged.key.c_str();
        const KeyState now = stateOf(file, section, key);
        const KeyState there = stateOf(disk, section, key);
        if (sameState(there, now.exists, now.value)) continue;
        if (!sameState(there, logged.existed, view(logged.value))) return conflict(file, section, key);
        int result = 0;
        if (now.exists) {
            result =
                iniSetValue(disk, section, key, now.item->value != nullptr ? now.item->value : "", now.item->quote);
        } else {
            result = iniRemoveItem(disk, section, key);
        }
        if (result < 0) return result;
    }
    for (const LoggedSection &removed : log->removedSections) {
        const char *name = removed.name.c_str();
        if (iniFindSection(file, name) != nullptr) continue;
        IniSection *there = iniFindSection(disk, name);
        if (there == nullptr) continue;
        // What is left of it there was added by the other writer.
        IniItem *left = nullptr;
        if (iniListCount(there->items) > 0) iniListGet(there->items, 1, &left);
        if (left != nullptr) return conflict(file, name, left->key != nullptr ? left->key : "");
        const int result = iniRemoveSection(disk, name);
        if (result < 0) return result;
    }
    return INI_OK;
}

}  // namespace qxini
