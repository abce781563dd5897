/*
 * The effective configuration of a parse as the server keeps it: listens,
 * the server level and each host with the directives they received, the log
 * and the failed line. Plain C++ storage owned by the server, handed out as
 * the C views of config.h until the next parse.
 */
#ifndef QXSERVER_RECORDS_H
#define QXSERVER_RECORDS_H

#include <deque>
#include <string_view>
#include <vector>

#include "qxserver/runner.h"
#include "text_arena.h"

namespace qx {

class LineMap;

struct HostEntry {
    MaHostRecord record{};
    std::vector<MaApplied> directives;
};

struct Records {
    TextArena texts;  // every text the views point into
    std::vector<MaListen> listens;
    HostEntry server;
    std::deque<HostEntry> hosts;
    std::vector<MaLogRecord> log;
    bool failed = false;
    bool unreadable = false;  // the configuration file itself could not be opened or read on
    MaFailure failure{};
    std::vector<MaPathRecord> probed;
    std::vector<MaPathRecord> madeDirs;
    std::vector<MaListedHostRecord> listedHosts;
    std::vector<int> uncheckedLines;  // counted lines until placeLines, then the file's lines
    int unchecked = 0;                // distinct lines of the file among them

    // A stable copy of text for the views; none stays none.
    const char *keep(const char *text);
    const char *keep(std::string_view text);
    // keep() for a text that many records repeat, such as a directive's name: kept once.
    const char *keepShared(const char *text);
    MaSource keepSource(const MaSource &source);
    // Adds path once, with the line that asked first.
    void probe(const char *path, const MaSource &source);
    // At the end of a parse: every source's counted line becomes the file's line and pass.
    void placeLines(const LineMap &lines);
    void reset();
};

}  // namespace qx

#endif
