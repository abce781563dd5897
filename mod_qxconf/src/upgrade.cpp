/*
 * Completes the configuration document from its defaults file: first section by
 * section, then "AllHosts_" into every listed host. Only missing keys are copied;
 * a failure stops at once and leaves what was merged before it.
 */
#include "upgrade.h"

#include <memory>
#include <string>
#include <string_view>

#include "ignored_lines.h"

namespace {

constexpr char doubleQuote = '"';

struct IniDestroyer {
    void operator()(IniFile *ini) const { iniDestroy(ini); }
};
using IniPtr = std::unique_ptr<IniFile, IniDestroyer>;

struct Unquoted {
    std::string text;
    int32_t quote;
};

// The default's value and quote. The reader strips an enclosing pair of double
// quotes from each line, continuation parts included, so a value split into
// quoted parts arrives whole. A value that no line enclosed but that begins
// and ends with a double quote as a whole (a quote opened in one part and
// closed in another) is unquoted here, as the defaults always were.
Unquoted defaultValue(const IniItem *item)
{
    std::string_view value = item && item->value ? item->value : "";
    if (item && item->quote == doubleQuote) {
        return {std::string(value), doubleQuote};
    }
    if (value.size() > 1 && value.front() == doubleQuote && value.back() == doubleQuote) {
        return {std::string(value.substr(1, value.size() - 2)), doubleQuote};
    }
    return {std::string(value), 0};
}

// Copies into the target section every key of the source section that it lacks.
// confOk, confErrCondition or confErrWriteDefault.
int mergeDefaultsSection(IniFile *ini, const char *target, IniFile *defaults, const char *source, int *added)
{
    // Found once: a section's record stays where it is while items are added
    // to it or sections around it. The target is looked for again only while
    // it is missing, until the first key added makes it.
    const IniSection *from = iniFindSection(defaults, source);
    const IniSection *into = iniFindSection(ini, target);
    const int count = from ? iniListCount(from->items) : 0;
    for (int j = 1; j <= count; j++) {
        IniItem *item = nullptr;
        iniListGet(from->items, j, &item);
        const char *key = item ? item->key : nullptr;
        if (!key) {
            mprError("Could not access item %d of section %s in defaults file", j, source);
            return confErrCondition;
        }
        // Whatever the configuration holds, even an empty value, is its own choice.
        if (iniFindItem(into, ini->caseSensitive, key)) {
            continue;
        }
        Unquoted unquoted = defaultValue(item);
        int result = iniSetValue(ini, target, key, unquoted.text.c_str(), unquoted.quote);
        if (result < 0) {
            mprError("QX-INI error %d when writing %s.%s to configuration", result, target, key);
            return confErrWriteDefault;
        }
        ++*added;
        if (!into) {
            into = iniFindSection(ini, target);
        }
    }
    return confOk;
}

// Every defaults section but "AllHosts_" into the section of its name. confOk,
// confErrCondition or confErrWriteDefault.
int upgradeSections(IniFile *ini, IniFile *defaults, int *added)
{
    const int count = iniSectionCount(defaults);
    for (int i = 1; i <= count; i++) {
        IniSection *section = iniSectionAt(defaults, i);
        if (!section) {
            mprError("Could not access section %d of defaults file", i);
            return confErrCondition;
        }
        if (smatch(section->name, confAllHostsSection)) {
            continue;
        }
        int result = mergeDefaultsSection(ini, section->name, defaults, section->name, added);
        if (result < 0) {
            mprError("Could not upgrade section %s from defaults file", section->name);
            return result;
        }
    }
    return confOk;
}

// "AllHosts_" into the section of every host listed in "Hosts". confOk,
// confErrCondition, confErrMemory or confErrWriteDefault.
int upgradeHosts(IniFile *ini, IniFile *defaults, int *added)
{
    if (!iniFindSection(defaults, confAllHostsSection)) {
        mprWarn("Expected section %s not found in defaults file; hosts will not be upgraded", confAllHostsSection);
        return confOk;
    }
    const int count = iniItemCount(ini, confHostsSection);
    if (count < 1) {
        mprWarn("%s section is either missing or empty in the configuration; hosts will not be upgraded",
                confHostsSection);
        return confOk;
    }
    for (int i = 1; i <= count; i++) {
        const char *key = iniItemAt(ini, confHostsSection, i);
        // Copied, as the merge may insert items into "Hosts" itself (a host named so).
        char *hostId = key ? sclone(key) : nullptr;
        if (!hostId) {
            return key ? confErrMemory : confErrCondition;
        }
        int result = mergeDefaultsSection(ini, hostId, defaults, confAllHostsSection, added);
        if (result < 0) {
            mprError("Could not upgrade host %s from defaults file", hostId);
            return result;
        }
    }
    return confOk;
}

}  // namespace

void reportIniLoadFailure(int result, const char *path)
{
    mprError("QX-INI error %d when loading file \"%s\"", result, path);
    if (result == INI_ERR_IS_FOLDER) {
        mprError("\"%s\" is a folder, not an INI file", path);
    } else if (result == INI_ERR_NOT_FILE) {
        mprError("\"%s\" is not a regular file but a pipe or a device, not an INI file", path);
    }
}

char *getDefaultsPath(MaState *state, const ConfStateView &view, const char *iniPath)
{
    if (!iniPath) {
        return nullptr;
    }
    // Every piece is checked: a lost base name would leave a file named ".defaults".
    char *base = mprGetPathBase(iniPath);
    char *fileName = base ? sjoin(base, ".defaults") : nullptr;
    if (!fileName) {
        return nullptr;
    }
    if (view.defaultsStore) {
        return mprJoinPath(view.defaultsStore, fileName);
    }
    if (state->route && state->route->host && state->route->host->home) {
        return mprJoinPath(state->route->host->home, fileName);
    }
    char *current = mprGetCurrentPath();
    return current ? mprJoinPath(current, fileName) : nullptr;
}

int upgradeFromDefaults(IniFile *ini, const char *defaultsPath, int *added)
{
    if (!defaultsPath || !added) {
        return confErrBadArgument;
    }
    *added = 0;
    IniPtr defaults(iniCreate());
    if (!defaults) {
        return confErrMemory;
    }
    // Read as the configuration itself is: the quote of each value is noted
    // in its item, so that the merge can hand it on.
    defaults->parseFlags = INI_PARSE_DOUBLE_QUOTES;
    int ignored = 0;
    int result = loadNotingIgnoredLines(defaults.get(), defaultsPath, &ignored);
    if (result < 0) {
        reportIniLoadFailure(result, defaultsPath);
        return confErrIniLoad;
    }
    warnIgnoredLine(defaultsPath, ignored, false);
    result = upgradeSections(ini, defaults.get(), added);
    if (result == confOk) {
        result = upgradeHosts(ini, defaults.get(), added);
    }
    return result;
}
