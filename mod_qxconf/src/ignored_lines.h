/*
 * The warning for lines of an INI or defaults file that the reader ignored:
 * the user sees which line, and that a write-back will not keep it.
 */
#ifndef QXCONF_IGNORED_LINES_H
#define QXCONF_IGNORED_LINES_H

#include "records.h"

// Warns about the first line of the last load of ini that the reader ignored,
// if there was one. writtenBack: a write-back would write the file anew, and so
// drop the line.
void warnIgnoredLines(const IniFile *ini, const char *path, bool writtenBack);

#endif
