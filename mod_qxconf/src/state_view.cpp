/*
 * The one place that turns a state's attribute table into the values the
 * handlers use, so that the missing-table message is written once.
 */
#include "state_view.h"

#include "attributes.h"

bool viewState(MaState *state, ConfStateView *view)
{
    return viewTable(getStateAttributes(state), view);
}

// The defaults are assigned before the table is checked, so a view used earlier keeps nothing
// stale when this fails, and hostSection is not null even then.
bool viewTable(MprHash *table, ConfStateView *view)
{
    *view = {nullptr, nullptr, nullptr, confServerSection, nullptr, nullptr, false};
    view->table = table;
    if (!view->table) {
        mprError("%s", confNoTableMessage);
        return false;
    }
    // The table holds the handle, not the document itself. Without a handle ini stays null, which
    // requireLoadedIni takes as nothing loaded.
    if (auto *handle = static_cast<ConfIniHandle *>(mprLookupKey(view->table, confKeyIniText))) {
        view->ini = handle->ini;
    }
    view->hosts = static_cast<MprList *>(mprLookupKey(view->table, confKeyVirtualHostList));
    if (auto *section = static_cast<const char *>(mprLookupKey(view->table, confKeyHostSectionName))) {
        view->hostSection = section;
    }
    view->loop = static_cast<ConfEachHostState *>(mprLookupKey(view->table, confKeyEachHostState));
    view->defaultsStore = static_cast<const char *>(mprLookupKey(view->table, confKeyDefaultsStore));
    // Presence alone decides: a non-null value under the key, whatever it is, reads as On.
    view->keepLayout = mprLookupKey(view->table, confKeyKeepLayout) != nullptr;
    return true;
}

IniFile *requireLoadedIni(MaState *state, ConfStateView *view)
{
    // When the table is missing, two errors are logged: the one from viewTable, then the one
    // below.
    if (viewState(state, view) && view->ini) {
        return view->ini;
    }
    mprError("An INI file must be loaded with QX.Conf.LoadINI before using any other QX.Conf directives");
    return nullptr;
}
