/*
 * Lines of an INI or defaults file that the reader ignored: the load that
 * notes the first of them, and the warning that tells the user which line,
 * and that a write-back will not keep it.
 */
#ifndef QXCONF_IGNORED_LINES_H
#define QXCONF_IGNORED_LINES_H

#include "records.h"

// Loads path into ini as iniLoadFile does (same result), noting in
// *firstIgnored the first line that holds something the reader did not take
// (0 when there is none).
int loadNotingIgnoredLines(IniFile *ini, const char *path, int *firstIgnored);

// Warns about that line of path, when there is one (line > 0). writtenBack: a
// write-back would write the file anew, and so drop the line.
void warnIgnoredLine(const char *path, int line, bool writtenBack);

#endif
