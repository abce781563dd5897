/*
 * The module's collected records, the attribute keys that the directives share
 * through per-state tables, and the result codes its handlers return.
 */
#ifndef QXCONF_RECORDS_H
#define QXCONF_RECORDS_H

#include <cstdint>

#include <qxconf/ini_names.h>
#include <qxini/ini.h>
#include <qxserver/server.h>

// Attribute keys of a state's table.
inline constexpr const char *confKeyDefaultsStore = "QX.Conf.DefaultsStore";
inline constexpr const char *confKeyIniText = "QX.Conf.IniText";
inline constexpr const char *confKeyVirtualHostList = "QX.Conf.VirtualHostList";
inline constexpr const char *confKeyHostSectionName = "QX.Conf.HostSectionName";
inline constexpr const char *confKeyEachHostState = "QX.Conf.EachHostState";
inline constexpr const char *confKeyKeepLayout = "QX.Conf.KeepLayout";

// What a handler returns; a server directive's own result is passed on as it is.
inline constexpr int confOk = 0;
inline constexpr int confErrFilePosition = -1;
inline constexpr int confErrCondition = -7;
inline constexpr int confErrBadArgument = -8;
inline constexpr int confErrMemory = -16;
inline constexpr int confErrIniLoad = -20;
inline constexpr int confErrWriteDefault = -23;

// mprAllocMem flags of every record: a manager, zero-filled.
inline constexpr int confRecordFlags = MPR_ALLOC_MANAGER | MPR_ALLOC_ZERO;

// Owns the configuration document; the manager destroys it when the handle is freed.
struct ConfIniHandle {
    IniFile *ini;
};

// One enabled host of the configuration; every text is a collected copy.
struct ConfHost {
    char *sectionId;
    char *name;
    char *address;
    uint16_t port;
};

// A running host loop: the shared host list it empties, and where its body starts.
struct ConfEachHostState {
    MprList *hosts;
    int64_t resumeOffset;
};

#endif
