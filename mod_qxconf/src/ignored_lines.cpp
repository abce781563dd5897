/*
 * Lines that the INI reader ignored (the library reports the first of them)
 * would otherwise vanish without a word, and a write-back drops them for good.
 */
#include "ignored_lines.h"

void warnIgnoredLines(const IniFile *ini, const char *path, bool writtenBack)
{
    if (!ini || ini->firstBadLine < 1) {
        return;
    }
    if (writtenBack) {
        mprWarn("\"%s\" line %d is not a section header, a key with a value or a comment; it is ignored, and a "
                "write-back of the file drops it",
                path, static_cast<int>(ini->firstBadLine));
    } else {
        mprWarn("\"%s\" line %d is not a section header, a key with a value or a comment; it is ignored", path,
                static_cast<int>(ini->firstBadLine));
    }
}
