/*
 * Tells the qxconf command which hosts QX.Conf.LoadINI listed and at which
 * lines of the INI file, when it asks through its stage; nothing otherwise.
 */
#ifndef QXCONF_HOST_REPORT_H
#define QXCONF_HOST_REPORT_H

#include "records.h"

// Reports every ConfHost of hosts with the lines of ini that it came from. Changes
// nothing of the module's: in a server without the report stage it does nothing.
void reportListedHosts(MaState *state, IniFile *ini, const char *iniPath, MprList *hosts);

#endif
