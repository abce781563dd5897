// What qxconf prints about a parse: the log lines on stderr, the summary of
// the effective configuration, the expanded configuration, and the JSON form.
#ifndef QXCONF_REPORT_H
#define QXCONF_REPORT_H

#include <ostream>
#include <string>

#include <qxserver/config.h>

namespace qxconf {

struct Options {
    std::string config;
    int logLevel = 0;  // traces of a level above this are not shown
};

// "FILE:LINE: error|warning|trace: MESSAGE" for each record shown, then the failed line.
void printLog(std::ostream &out, MaServer *server, const Options &options);
// The listen endpoints, the server level and each host.
void printSummary(std::ostream &out, MaServer *server);
// The server directives as applied, nested in their hosts, each with its source.
void printDump(std::ostream &out, MaServer *server, const Options &options);
// One JSON document with all of the above.
void printJson(std::ostream &out, MaServer *server, int result, const Options &options);

// "FILE:LINE", with " (via DIRECTIVE)" when a module directive called it.
std::string sourceText(const MaSource &source);
bool shown(const MaLogRecord &record, const Options &options);

}  // namespace qxconf

#endif
