/*
 * Per-state attribute tables: one table per configuration state, made on first
 * use as a shallow copy of the nearest enclosing state's table.
 */
#ifndef QXCONF_ATTRIBUTES_H
#define QXCONF_ATTRIBUTES_H

#include "records.h"

// Name of the stage whose data slot holds the registry of tables.
inline constexpr const char *confStageName = "qxConfModule";

// The two messages of a table that cannot be had or a value that cannot be stored.
inline constexpr const char *confNoTableMessage = "Could not retrieve attribute hash for state";
inline constexpr const char *confNoEntryMessage = "Could not create attribute for state";

// The state's table, made (copied or new) on first use; none when it cannot be had.
// The table is collected and owned by the registry.
MprHash *getStateAttributes(MaState *state);

// Stores value (none allowed, read as absent) under key. confOk, or
// confErrMemory (logged).
int setStateAttribute(MaState *state, const char *key, const void *value);
// The same on a state's table that the caller already has (ConfStateView::table);
// none, when it could not be had, is logged as setStateAttribute logs it.
int setTableAttribute(MprHash *table, const char *key, const void *value);

// Wraps ini in a new ConfIniHandle stored as "QX.Conf.IniText" in the state's
// table. confOk, or confErrMemory with the document still the caller's.
int setIniText(MprHash *table, IniFile *ini);

// Stores the section of the host being visited. confOk, or confErrMemory (logged).
int setHostSectionName(MaState *state, const char *sectionId);

#endif
