/*
 * The attribute registry (state identity -> table, kept in the stage's data
 * slot), the setters of the shared keys, and the handle that owns the document.
 */
#include "attributes.h"

namespace {

MprHash *registryOf(MaState *state)
{
    HttpStage *stage = httpLookupStage(state->http, confStageName);
    return stage ? static_cast<MprHash *>(stage->stageData) : nullptr;
}

// Only the uniqueness of the text matters; nothing is ever read through it.
char *stateIdentity(const MaState *state)
{
    return sfmt("%p", static_cast<const void *>(state));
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
    char *identity = registry ? stateIdentity(state) : nullptr;
    if (!identity) {
        return nullptr;
    }
    if (auto *table = static_cast<MprHash *>(mprLookupKey(registry, identity))) {
        return table;
    }
    MprHash *ancestor = nullptr;
    for (MaState *parent = state->prev; parent && !ancestor; parent = parent->prev) {
        char *parentIdentity = stateIdentity(parent);
        if (!parentIdentity) {
            return nullptr;
        }
        ancestor = static_cast<MprHash *>(mprLookupKey(registry, parentIdentity));
    }
    MprHash *table = ancestor ? mprCloneHash(ancestor) : mprCreateHash(-1, 0);
    // A table that the registry does not hold would lose what is stored in it.
    if (!table || !mprAddKey(registry, identity, table)) {
        return nullptr;
    }
    return table;
}

int setStateAttribute(MaState *state, const char *key, const void *value)
{
    MprHash *table = getStateAttributes(state);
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

int setIniText(MaState *state, IniFile *ini)
{
    auto *handle = static_cast<ConfIniHandle *>(mprAllocMem(sizeof(ConfIniHandle), confRecordFlags));
    if (!handle) {
        mprError("Can't allocate QX-INI wrapper structure");
        return confErrMemory;
    }
    mprSetManager(handle, manageIniHandle);
    handle->ini = ini;
    if (setStateAttribute(state, confKeyIniText, handle) != confOk) {
        // The caller destroys the document; the unheld handle must not do it again.
        handle->ini = nullptr;
        return confErrMemory;
    }
    return confOk;
}
