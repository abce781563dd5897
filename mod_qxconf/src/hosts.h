/*
 * The host list: the enabled, well-formed hosts of the configuration document
 * as ConfHost records, in the order the document holds the items of "Hosts".
 */
#ifndef QXCONF_HOSTS_H
#define QXCONF_HOSTS_H

#include "records.h"

// A collected list of ConfHost pointers, possibly empty; none when "Hosts" is absent
// or empty, or when memory runs out (logged).
MprList *buildHostList(IniFile *ini);

#endif
