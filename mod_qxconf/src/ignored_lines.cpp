/*
 * Lines that the INI reader ignored would otherwise vanish without a word, and
 * a write-back drops them for good. The library remembers only the first line
 * it ignored, and it counts blank lines among them, so when there is one the
 * file is scanned again with the same options, and the reader itself says
 * which line it did not take.
 */
#include "ignored_lines.h"

#include <memory>

namespace {

struct DocumentDeleter {
    void operator()(IniFile *file) const { iniDestroy(file); }
};

void noteFirstUnread(void *context, const IniScanEvent *event)
{
    int *first = static_cast<int *>(context);
    if (*first == 0 && event->what == INI_SCAN_LINE && event->ignored == INI_SCAN_NOT_READ) {
        *first = event->line;
    }
}

// The number of the first line that the reader did not take and that is not
// blank; 0 when there is none or the file cannot be read again.
int firstIgnoredLine(const IniFile *ini, const char *path)
{
    std::unique_ptr<IniFile, DocumentDeleter> again(iniCreate());
    if (!again) {
        return 0;
    }
    again->parseFlags = ini->parseFlags;
    again->caseSensitive = ini->caseSensitive;
    again->uniqueNames = ini->uniqueNames;
    again->sorted = 0;
    int first = 0;
    if (iniScanFile(again.get(), path, noteFirstUnread, &first) < 0) {
        return 0;
    }
    return first;
}

}  // namespace

void warnIgnoredLines(const IniFile *ini, const char *path, bool writtenBack)
{
    if (!ini || !path || ini->firstBadLine < 1) {
        return;
    }
    int line = firstIgnoredLine(ini, path);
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
