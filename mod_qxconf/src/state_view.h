/*
 * What a handler finds on its configuration state: the state's table and the
 * document, host list and host section kept in it, fetched and logged once.
 */
#ifndef QXCONF_STATE_VIEW_H
#define QXCONF_STATE_VIEW_H

#include "records.h"

// A state's attributes as the handlers read them. Every pointer is borrowed from
// the state's table, which the registry owns; none of them is to be freed.
struct ConfStateView {
    MprHash *table;           // the state's table; none when it cannot be had
    IniFile *ini;             // the loaded document ("QX.Conf.IniText"), or none
    MprList *hosts;           // "QX.Conf.VirtualHostList", or none
    const char *hostSection;  // "QX.Conf.HostSectionName", or "Server" when not set
    ConfEachHostState *loop;  // "QX.Conf.EachHostState" of a running loop, or none
};

// Fills view from the state's table. When the table cannot be had, logs "Could not
// retrieve attribute hash for state", leaves every field empty (hostSection "Server")
// and returns false.
bool viewState(MaState *state, ConfStateView *view);

// viewState, then the loaded-INI message when the state has no document. The
// document, or none after logging.
IniFile *requireLoadedIni(MaState *state, ConfStateView *view);

#endif
