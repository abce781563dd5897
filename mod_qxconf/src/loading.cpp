/*
 * QX.Conf.DefaultsStore and QX.Conf.LoadINI: find, load (or start afresh),
 * complete from defaults, write back when that changed anything, and attach the
 * document and its host list to the state.
 */
#include "loading.h"

#include <string>
#include <string_view>

#include "attributes.h"
#include "host_report.h"
#include "hosts.h"
#include "ignored_lines.h"
#include "keep_layout.h"
#include "platform/appdata.h"
#include "state_view.h"
#include "upgrade.h"
#include "write_back.h"

namespace {

constexpr const char *appDataVariable = "QX_COMMONAPPDATA";
constexpr const char *appDataFolderName = "Quorvex";

// Writer settings of the write-back: never split a value into continuation lines.
constexpr int32_t writeBackMaxLineLength = -1;
constexpr int32_t writeBackSplitChar = 0;
constexpr uint32_t writeBackFlags = INI_WRITE_SAFE | INI_WRITE_UNIQUE_TEMP | INI_WRITE_SPACED;

constexpr int dirPermissions = 0755;

// The template variables of the LoadINI argument; none when out of memory.
MprHash *makeTemplateVariables()
{
    MprHash *vars = mprCreateHash(1, MPR_HASH_STATIC_VALUES | MPR_HASH_STATIC_KEYS);
    if (!vars) {
        return nullptr;
    }
    std::string folder = confCommonAppDataFolder();
    const char *value = nullptr;
    // A folder the platform knows but that cannot be joined must not expand to nothing:
    // the INI path would then point at the root of the file system.
    if (!folder.empty() && !(value = mprJoinPath(folder.c_str(), appDataFolderName))) {
        return nullptr;
    }
    if (!mprAddKey(vars, appDataVariable, value)) {
        return nullptr;
    }
    return vars;
}

void prepareMissingDirectory(const char *iniPath)
{
    char *dir = mprGetPathDir(iniPath);
    if (!dir || mprPathExists(dir, MPR_PATH_READABLE)) {
        return;
    }
    mprWarn("INI file location \"%s\" does not exist; it will be created by the server", dir);
    if (mprMakeDir(dir, dirPermissions, -1, -1, 1) < 0) {
        mprWarn("Could not create INI file directory structure");
    }
}

// The name of the first ${NAME} left in text, or "" when there is none.
std::string unexpandedVariable(std::string_view text)
{
    size_t start = text.find("${");
    size_t end = start == std::string_view::npos ? start : text.find('}', start + 2);
    return end == std::string_view::npos ? std::string() : std::string(text.substr(start + 2, end - start - 2));
}

// Step 1: the INI path, the argument expanded and read as one path. confOk,
// confErrBadArgument or confErrMemory.
int findIniPath(MaState *state, const char *value, char **iniPath)
{
    MprHash *vars = makeTemplateVariables();
    char *expanded = vars ? stemplate(value, vars) : nullptr;
    if (!expanded) {
        return confErrMemory;
    }
    // Taken literally, the reference would become a file or folder of that name.
    std::string unknown = unexpandedVariable(expanded);
    if (!unknown.empty()) {
        mprError("QX.Conf.LoadINI \"%s\": ${%s} is not a template variable (the only one is ${%s})", value,
                 unknown.c_str(), appDataVariable);
        return confErrBadArgument;
    }
    return maTokenize(state, expanded, "%P", iniPath) ? confOk : confErrBadArgument;
}

// Step 2: a new document attached to the state, filled from the file when there is
// one. From its attachment on the handle owns the document, whatever happens.
// *missing: the file did not exist. confOk, confErrMemory or confErrIniLoad.
int loadOrStartAfresh(const ConfStateView &view, const char *iniPath, IniFile **document, bool *missing)
{
    IniFile *ini = iniCreate();
    if (!ini) {
        return confErrMemory;
    }
    if (setIniText(view.table, ini) != confOk) {
        iniDestroy(ini);
        return confErrIniLoad;
    }
    *document = ini;
    *missing = !mprPathExists(iniPath, MPR_PATH_EXISTS);
    if (*missing) {
        prepareMissingDirectory(iniPath);
        return confOk;
    }
    int ignored = 0;
    int result = loadNotingIgnoredLines(ini, iniPath, &ignored);
    if (result < 0) {
        reportIniLoadFailure(result, iniPath);
        return confErrIniLoad;
    }
    // A layout-keeping write-back keeps the ignored lines, so the warning
    // then says only that they are ignored.
    warnIgnoredLine(iniPath, ignored, keepLayoutWriteFlag(view) == 0);
    return confOk;
}

// Step 3: the document completed from its defaults file, and written back when that
// added anything or the file was missing. A failed write is only warned about.
// confOk or confErrCondition.
int completeAndWriteBack(MaState *state, const ConfStateView &view, IniFile *ini, const char *iniPath, bool missing)
{
    char *defaultsPath = getDefaultsPath(state, view, iniPath);
    int added = 0;
    int result = upgradeFromDefaults(ini, defaultsPath, &added);
    if (result < 0) {
        if (missing) {
            mprError("Configuration file \"%s\" not found, and defaults file at \"%s\" could not be used; aborting",
                     iniPath, defaultsPath ? defaultsPath : "");
            return confErrCondition;
        }
        if (added) {
            mprError("Configuration was only partially upgraded from defaults file \"%s\"; aborting",
                     defaultsPath ? defaultsPath : "");
            return confErrCondition;
        }
        mprWarn("Could not load config defaults for \"%s\"; file may be out of date", iniPath);
        return confOk;
    }
    if (!added && !missing) {
        return confOk;
    }
    ini->maxLineLength = writeBackMaxLineLength;
    ini->splitChar = writeBackSplitChar;
    ini->writeFlags = writeBackFlags | keepLayoutWriteFlag(view);
    result = saveWriteBack(state, ini, iniPath, added);
    if (result < 0) {
        mprWarn("QX-INI error %d when writing new defaults to file", result);
        // Keeping the layout never falls back to rewriting the file; say why
        // it was left alone, since the code alone does not.
        if (result == INI_ERR_LAYOUT) {
            mprWarn("INI file \"%s\" was left as it was: %s (QX.Conf.KeepLayout is On)", iniPath, iniErrorText(result));
        }
        // Another program set a default of its own meanwhile: its value stays.
        const char *section = nullptr;
        const char *key = nullptr;
        if (result == INI_ERR_CONFLICT && iniGetConflict(ini, &section, &key) == 1) {
            mprWarn("INI file \"%s\" was left as it was: key \"%s\" of section [%s] was changed by another program "
                    "since it was loaded",
                    iniPath, key, section);
        }
        mprWarn("New defaults were loaded for file \"%s\", but could not be written to disk", iniPath);
    }
    return confOk;
}

// Step 4: the host list built from the document and attached to the state. confOk or
// confErrIniLoad.
int attachHosts(MaState *state, const ConfStateView &view, IniFile *ini, const char *iniPath)
{
    MprList *list = buildHostList(ini);
    if (!list) {
        // Without hosts the load fails; the upgrade's warning alone would not say why.
        if (iniItemCount(ini, confHostsSection) < 1) {
            mprError("INI file \"%s\" has no %s section, or an empty one; there are no virtual hosts to configure",
                     iniPath, confHostsSection);
        }
        return confErrIniLoad;
    }
    reportListedHosts(state, ini, iniPath, list);
    // The same two messages as any store, but the load as a whole has failed.
    return setTableAttribute(view.table, confKeyVirtualHostList, list) == confOk ? confOk : confErrIniLoad;
}

}  // namespace

// Records the directory of the defaults files. confOk, confErrBadArgument or confErrMemory.
int defaultsStoreDirective(MaState *state, const char *, const char *value)
{
    char *path = nullptr;
    if (!maTokenize(state, value, "%P", &path)) {
        return confErrBadArgument;
    }
    return setStateAttribute(state, confKeyDefaultsStore, path);
}

// Loads, upgrades and attaches the configuration INI. confOk, confErrCondition,
// confErrBadArgument, confErrMemory or confErrIniLoad.
int loadIniDirective(MaState *state, const char *, const char *value)
{
    char *iniPath = nullptr;
    IniFile *ini = nullptr;
    bool missing = false;
    int result = findIniPath(state, value, &iniPath);
    if (result != confOk) {
        return result;
    }
    // The steps below share this one view; the document and the host list are stored in its table.
    ConfStateView view;
    if (!viewState(state, &view)) {
        return confErrIniLoad;
    }
    result = loadOrStartAfresh(view, iniPath, &ini, &missing);
    if (result == confOk) {
        result = completeAndWriteBack(state, view, ini, iniPath, missing);
    }
    if (result == confOk) {
        result = attachHosts(state, view, ini, iniPath);
    }
    return result;
}
