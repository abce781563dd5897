// qxconf --json: the parse as one JSON document.
#include <nlohmann/json.hpp>

#include "findings.h"
#include "report.h"

namespace qxconf {
namespace {

using nlohmann::json;

// A null C string becomes JSON null instead of reaching the library's string conversion, which
// would read through the null pointer. An empty string stays "", so a reader can tell an unset
// value from an empty one.
json text(const char *value)
{
    return value ? json(value) : json(nullptr);
}

json source(const MaSource &source)
{
    // Each inner pair starts with a string, so the library builds an object from this list and not
    // an array of arrays.
    json place = {{"file", text(source.file)}, {"line", source.line}, {"via", text(source.via)}};
    // A line that a host loop read again: which pass, and of how many (0 when the parse stopped inside the loop).
    if (source.pass > 0) {
        place["pass"] = source.pass;
        place["passes"] = source.passes;
    }
    return place;
}

json directives(const MaHostRecord &record)
{
    // Made an array at once: a default json is null, so a record without directives would print
    // null instead of [].
    json list = json::array();
    for (int i = 0; i < record.directiveCount; i++) {
        const MaApplied &applied = record.directives[i];
        list.push_back({{"name", text(applied.name)},
                        {"value", text(applied.value)},
                        {"interpreted", applied.interpreted != 0},
                        {"source", source(applied.source)}});
    }
    return list;
}

json level(const MaHostRecord &record)
{
    // For a host, printJson replaces the "source" set here with the one that hostSources numbered.
    return {{"endpoint", text(record.endpoint)},
            {"home", text(record.home)},
            {"documents", text(record.documents)},
            {"serverName", text(record.serverName)},
            {"sslCertificateFile", text(record.sslCertificateFile)},
            {"sslCertificateKeyFile", text(record.sslCertificateKeyFile)},
            {"source", source(record.source)},
            {"directives", directives(record)}};
}

// Indexed by Entry::kind, so the order must follow the values of the MA_LOG_ constants; kindNames
// in report.cpp relies on the same order.
constexpr const char *levelNames[] = {"error", "warning", "trace", "note"};

json logEntry(const Entry &entry)
{
    json item = {{"level", levelNames[entry.kind]}, {"message", entry.message}, {"source", source(entry.source)}};
    if (entry.kind == MA_LOG_TRACE) {
        item["traceLevel"] = entry.traceLevel;
    }
    // Tests whether there is a code, not its value, so "code" and "reason" appear together or not
    // at all.
    if (entry.code) {
        item["code"] = *entry.code;
        item["reason"] = entry.reason;
    }
    if (!entry.notes.empty()) {
        item["notes"] = entry.notes;
    }
    // Said at the same line by this many passes of a host loop; source is the first.
    if (entry.repeats > 1) {
        item["repeats"] = entry.repeats;
    }
    return item;
}

}  // namespace

// Reads the records straight from the server, which must therefore outlive the call; the text is
// built whole and written in one piece at the end.
void printJson(std::ostream &out, MaServer *server, const Findings &findings, const Options &options)
{
    json document;
    // The caller returns the same findings.exit, so "ok" agrees with the exit status.
    document["ok"] = findings.exit == 0;
    document["exit"] = findings.exit;
    document["errors"] = findings.errors;
    document["warnings"] = findings.warnings;
    document["unchecked"] = findings.unchecked;
    document["config"] = options.config;
    document["listen"] = json::array();
    for (int i = 0; i < maListenCount(server); i++) {
        const MaListen &listen = *maListenAt(server, i);
        document["listen"].push_back({{"endpoint", text(listen.endpoint)}, {"source", source(listen.source)}});
    }
    document["server"] = level(*maServerRecord(server));
    document["hosts"] = json::array();
    // Holds one source per host in host order, so index i below fits both lists. Three hosts
    // opened by one completed loop get passes 1, 2 and 3 of 3.
    std::vector<MaSource> hostLines = hostSources(server);
    for (int i = 0; i < maHostCount(server); i++) {
        json host = level(*maHostAt(server, i));
        host["source"] = source(hostLines[static_cast<size_t>(i)]);
        document["hosts"].push_back(host);
    }
    document["log"] = json::array();
    for (const Entry &entry : findings.log) {
        document["log"].push_back(logEntry(entry));
    }
    // "failed" is present only after a failure, and its "reason" only when one was found.
    if (const MaFailure *failure = maGetFailure(server)) {
        document["failed"] = {{"directive", text(failure->directive)},
                              {"value", text(failure->value)},
                              {"result", failure->result},
                              {"source", source(failure->source)}};
        if (findings.failure && !findings.failure->reason.empty()) {
            document["failed"]["reason"] = findings.failure->reason;
        }
    }
    document["written"] = json::array();
    for (const DiskChange &change : findings.changes) {
        json item = {{"path", change.path},
                     {"change", change.change},
                     {"applied", change.applied},
                     {"source", source(change.source)}};
        // A negative count means there is none to report; 0 is a real count and is still written,
        // along with "defaults".
        if (change.keys >= 0) {
            item["keys"] = change.keys;
            item["defaults"] = change.defaults;
        }
        document["written"].push_back(item);
    }
    // Configuration text is 8-bit in the system's code page; bytes that are not UTF-8 become U+FFFD.
    out << document.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
}

}  // namespace qxconf
