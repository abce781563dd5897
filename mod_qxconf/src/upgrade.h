/*
 * Completing a configuration document from its defaults file: every key the
 * configuration lacks is copied in, nothing it holds is touched.
 */
#ifndef QXCONF_UPGRADE_H
#define QXCONF_UPGRADE_H

#include "state_view.h"

// Logs a failed iniLoadFile of an INI or defaults file: "QX-INI error %d when
// loading file", then what the code means where a number alone would not tell
// (the path is a folder, or a pipe or device).
void reportIniLoadFailure(int result, const char *path);

// The collected path of the defaults file of iniPath, or none when iniPath is none:
// in the view's "QX.Conf.DefaultsStore", else in the state's host's home, else in
// the current folder.
char *getDefaultsPath(MaState *state, const ConfStateView &view, const char *iniPath);

// Merges the defaults file into ini. *added counts the keys written, even when a
// later step fails. confOk, confErrCondition, confErrBadArgument, confErrMemory,
// confErrIniLoad or confErrWriteDefault.
int upgradeFromDefaults(IniFile *ini, const char *defaultsPath, int *added);

#endif
