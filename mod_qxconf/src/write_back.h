/*
 * Where QX.Conf.LoadINI's write-back goes: over the INI file in a server start;
 * in a check of the configuration, into the check's own folder instead.
 */
#ifndef QXCONF_WRITE_BACK_H
#define QXCONF_WRITE_BACK_H

#include "records.h"

// Saves ini as a server start saves it to iniPath, with the document's writer
// settings. In a check nothing at iniPath changes: the same save goes to a file of
// the check's folder, entered against iniPath, and the check is told the
// keysAdded that the save adds to the file. iniSaveFile's result.
int saveWriteBack(MaState *state, IniFile *ini, const char *iniPath, int keysAdded);

#endif
