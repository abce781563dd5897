/*
 * Lines that the INI reader ignored would otherwise vanish without a word, and
 * a write-back drops them for good. The load itself is told, line by line,
 * what the reader did, and the first line it did not take is the one named.
 */
#include "ignored_lines.h"

namespace {

void noteFirstIgnored(void *context, const IniScanEvent *event)
{
    int *first = static_cast<int *>(context);
    if (*first == 0 && event->what == INI_SCAN_LINE && event->ignored == INI_SCAN_NOT_READ) {
        *first = event->line;
    }
}

}  // namespace

int loadNotingIgnoredLines(IniFile *ini, const char *path, int *firstIgnored)
{
    *firstIgnored = 0;
    return iniScanFile(ini, path, noteFirstIgnored, firstIgnored);
}

void warnIgnoredLine(const char *path, int line, bool writtenBack)
{
    if (line < 1) {
        return;
    }
    if (writtenBack) {
        mprWarn("\"%s\" line %d is not a section header, a key with a value or a comment; it is ignored, and a "
                "write-back of the file drops it",
                path, line);
    } else {
        mprWarn("\"%s\" line %d is not a section header, a key with a value or a comment; it is ignored", path, line);
    }
}
