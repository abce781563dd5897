/*
 * The attribute registry (state identity -> table, kept in the stage's data
 * slot), the setters of the shared keys, and the handle that owns the document.
 */
#include "attributes.h"

#include <cstdint>

namespace {

MprHash *registryOf(MaState *state)
{
    HttpStage *stage = httpLookupStage(state->http, confStageName);
    return stage ? static_cast<MprHash *>(stage->stageData) : nullptr;
}

// The text that keys a state's table: only its uniqueness matters, nothing is
// ever read through it. Written into the caller's buffer, since a lookup needs
// no collected copy (the registry copies the key it adds).
struct StateIdentity {
    char text[2 * sizeof(void *) + 3];
};

StateIdentity stateIdentity(const MaState *state)
{
    StateIdentity identity;
    auto bits = reinterpret_cast<uintptr_t>(state);
    char *out = identity.text;
    *out++ = '0';
    *out++ = 'x';
    for (int shift = static_cast<int>(sizeof bits * 8) - 4; shift >= 0; shift -= 4) {
        *out++ = "0123456789abcdef"[(bits >> shift) & 0xf];
    }
    *out = '\0';
    return identity;
}

// The collector's callback of ConfIniHandle: the document goes with the handle.
void manageIniHandle(void *block, int flags)
{
    auto *handle = static_cast<ConfIniHandle *>(block);
    if ((flags & MPR_MANAGE_FREE) && handle->ini) {
        iniDestroy(handle->ini);
        handle->ini = nullptr;
    }
}

}  // namespace

MprHash *getStateAttributes(MaState *state)
{
    MprHash *registry = state ? registryOf(state) : nullptr;
    if (!registry) {
        return nullptr;
    }
    const StateIdentity identity = stateIdentity(state);
    if (auto *table = static_cast<MprHash *>(mprLookupKey(registry, identity.text))) {
        return table;
    }
    MprHash *ancestor = nullptr;
    for (MaState *parent = state->prev; parent && !ancestor; parent = parent->prev) {
        ancestor = static_cast<MprHash *>(mprLookupKey(registry, stateIdentity(parent).text));
    }
    MprHash *table = ancestor ? mprCloneHash(ancestor) : mprCreateHash(-1, 0);
    // A table that the registry does not hold would lose what is stored in it.
    if (!table || !mprAddKey(registry, identity.text, table)) {
        return nullptr;
    }
    return table;
}

int setStateAttribute(MaState *state, const char *key, const void *value)
{
    return setTableAttribute(getStateAttributes(state), key, value);
}

int setTableAttribute(MprHash *table, const char *key, const void *value)
{
    if (!table) {
        mprError("%s", confNoTableMessage);
        return confErrMemory;
    }
    if (!mprAddKey(table, key, value)) {
        mprError("%s", confNoEntryMessage);
        return confErrMemory;
    }
    return confOk;
}

int setHostSectionName(MaState *state, const char *sectionId)
{
    return setStateAttribute(state, confKeyHostSectionName, sectionId);
}

int setIniText(MprHash *table, IniFile *ini)
{
    auto *handle = static_cast<ConfIniHandle *>(mprAllocMem(sizeof(ConfIniHandle), confRecordFlags));
    if (!handle) {
        mprError("Can't allocate QX-INI wrapper structure");
        return confErrMemory;
    }
    mprSetManager(handle, manageIniHandle);
    handle->ini = ini;
    if (setTableAttribute(table, confKeyIniText, handle) != confOk) {
        // The caller destroys the document; the unheld handle must not do it again.
        handle->ini = nullptr;
        return confErrMemory;
    }
    return confOk;
}
