// What a parse found, in the form both outputs print: the log with the notes
// that explain it, the failed line, the counts behind the exit status, and
// what the configuration changed on disk.
#ifndef QXCONF_FINDINGS_H
#define QXCONF_FINDINGS_H

#include <optional>
#include <string>
#include <vector>

#include <qxserver/runner.h>

#include "disk_changes.h"
#include "report.h"

namespace qxconf {

struct Entry {
    int kind;  // MA_LOG_ERROR, MA_LOG_WARNING or MA_LOG_TRACE
    int traceLevel;
    std::string message;
    MaSource source;
    std::optional<int> code;         // the number the message carries, when it has a known meaning
    std::string codeName;            // how the message names it: "QX-INI error -22", "result -7"
    std::string reason;              // and what it means
    std::vector<std::string> notes;  // what the server or qxconf adds: a cause, what to do
    int repeats = 1;                 // the passes of a host loop that said the same at the same line
};

struct Findings {
    std::vector<Entry> log;        // the records shown at the options' level, in order
    std::optional<Entry> failure;  // "directive ... failed with result N" for the failed line
    bool unreadable = false;       // the configuration file could not be read at all
    int errors = 0;                // error lines; the failed line is one, whatever it logged
    int warnings = 0;
    int unchecked = 0;  // lines of directives that nothing here defines
    std::vector<DiskChange> changes;
    int exit = 0;  // the exit status, as the comment atop main.cpp lists them
};

Findings collect(MaServer *server, int result, const Options &options, const DiskWatch &watch);

}  // namespace qxconf

#endif
