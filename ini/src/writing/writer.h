// What the save asks of the writer besides writing: a dry run over the
// document that finds the name or value no line carries before a save
// without a temporary file truncates its target.
#ifndef QXINI_WRITER_H
#define QXINI_WRITER_H

#include "qxini/ini.h"

namespace qxini {

// 0 when every section and item can be written as iniWriteSections writes
// them; else the code its write would fail with (INI_ERR_EMPTY_NAME,
// INI_ERR_LINE_LENGTH, INI_ERR_NOMEM). Nothing is written.
int checkSections(const IniFile *file);

}  // namespace qxini

#endif
