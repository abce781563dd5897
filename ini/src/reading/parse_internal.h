// The reader's entry below the C API: iniParse with a reader whose block is
// larger than the C API's, as iniLoadStream makes it.
#ifndef QXINI_PARSE_INTERNAL_H
#define QXINI_PARSE_INTERNAL_H

#include "qxini/ini.h"

namespace qxini {

// iniParse, asking each fill for blockSize bytes (the reader's block size).
int parseLines(IniFile *file, IniLineReader *reader, int blockSize);

}  // namespace qxini

#endif
