// What qxconf prints about a parse: the log lines on stderr, the summary of
// the effective configuration, the expanded configuration, and the JSON form.
#ifndef QXCONF_REPORT_H
#define QXCONF_REPORT_H

#include <ostream>
#include <string>
#include <vector>

#include <qxserver/runner.h>

namespace qxconf {

struct Options {
    std::string config;
    int logLevel = 0;                     // traces of a level above this are not shown
    bool quiet = false;                   // errors only, and no summary
    bool strict = false;                  // warnings fail the check too
    bool colour = false;                  // ANSI colours on stderr
    std::vector<std::string> moduleDirs;  // --module-path, in order
    bool write = false;                   // --write: write and create on disk as a server start does
};

struct Findings;

// "FILE:LINE: error|warning|trace|note: MESSAGE" for each entry shown, its notes,
// the failed line, and what was written on disk.
void printLog(std::ostream &out, const Findings &findings, const Options &options);
// The closing line: "... is ok", or the counts of errors and warnings.
void printVerdict(std::ostream &out, const Findings &findings, const Options &options);
// The listen endpoints, the server level and each host.
void printSummary(std::ostream &out, MaServer *server);
// The server directives as applied, nested in their hosts, each with its source.
void printDump(std::ostream &out, MaServer *server, const Options &options);
// One JSON document with all of the above.
void printJson(std::ostream &out, MaServer *server, const Findings &findings, const Options &options);

// The source of each host's <VirtualHost line, numbered K of N within its host loop.
std::vector<MaSource> hostSources(MaServer *server);

// "FILE:LINE", with " (host K of N)" for a line a host loop read again and
// " (via DIRECTIVE)" when a module directive called it.
std::string sourceText(const MaSource &source);
// "FILE:LINE (host K of N)" of a log line, or "FILE:LINE (in K of N hosts)" for one that
// repeats passes said; the configuration file when the source has none.
std::string whereText(const MaSource &source, const Options &options, int repeats = 1);

}  // namespace qxconf

#endif
