/*
 * What a handler finds on its configuration state: the state's table and the
 * values kept in it, fetched and logged once per directive call and handed
 * down to whatever the handler calls.
 */
#ifndef QXCONF_STATE_VIEW_H
#define QXCONF_STATE_VIEW_H

#include "records.h"

// A state's attributes as the handlers read them. Every pointer is borrowed from
// the state's table, which the registry owns; none of them is to be freed.
struct ConfStateView {
    MprHash *table;             // the state's table; none when it cannot be had
    IniFile *ini;               // the loaded document ("QX.Conf.IniText"), or none
    MprList *hosts;             // "QX.Conf.VirtualHostList", or none
    const char *hostSection;    // "QX.Conf.HostSectionName", or "Server" when not set
    ConfEachHostState *loop;    // "QX.Conf.EachHostState" of a running loop, or none
    const char *defaultsStore;  // "QX.Conf.DefaultsStore", or none
    bool keepLayout;            // "QX.Conf.KeepLayout" is On
};

// Fills view from the state's table. When the table cannot be had, logs "Could not
// retrieve attribute hash for state", leaves every field empty (hostSection "Server")
// and returns false.
bool viewState(MaState *state, ConfStateView *view);
// The same from a state's table that the caller already has (none when it could not be had).
bool viewTable(MprHash *table, ConfStateView *view);

// viewState, then the loaded-INI message when the state has no document. The
// document, or none after logging.
IniFile *requireLoadedIni(MaState *state, ConfStateView *view);

#endif
