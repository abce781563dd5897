// qxconf --json: the parse as one JSON document.
#include <nlohmann/json.hpp>

#include "report.h"

namespace qxconf {
namespace {

using nlohmann::json;

json text(const char *value) { return value ? json(value) : json(nullptr); }

json source(const MaSource &source)
{
    return {{"file", text(source.file)}, {"line", source.line}, {"via", text(source.via)}};
}

json directives(const MaHostRecord &record)
{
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
    return {{"endpoint", text(record.endpoint)},
            {"home", text(record.home)},
            {"documents", text(record.documents)},
            {"serverName", text(record.serverName)},
            {"sslCertificateFile", text(record.sslCertificateFile)},
            {"sslCertificateKeyFile", text(record.sslCertificateKeyFile)},
            {"source", source(record.source)},
            {"directives", directives(record)}};
}

constexpr const char *levelNames[] = {"error", "warning", "trace"};

}  // namespace

void printJson(std::ostream &out, MaServer *server, int result, const Options &options)
{
    json document;
    document["ok"] = result == 0;
    document["config"] = options.config;
    document["listen"] = json::array();
    for (int i = 0; i < maListenCount(server); i++) {
        const MaListen &listen = *maListenAt(server, i);
        document["listen"].push_back({{"endpoint", text(listen.endpoint)}, {"source", source(listen.source)}});
    }
    document["server"] = level(*maServerRecord(server));
    document["hosts"] = json::array();
    for (int i = 0; i < maHostCount(server); i++) {
        document["hosts"].push_back(level(*maHostAt(server, i)));
    }
    document["log"] = json::array();
    for (int i = 0; i < maLogCount(server); i++) {
        const MaLogRecord &record = *maLogAt(server, i);
        if (shown(record, options)) {
            json entry = {{"level", levelNames[record.kind]},
                          {"message", text(record.message)},
                          {"source", source(record.source)}};
            if (record.kind == MA_LOG_TRACE) {
                entry["traceLevel"] = record.level;
            }
            document["log"].push_back(entry);
        }
    }
    if (const MaFailure *failure = maGetFailure(server)) {
        document["failed"] = {{"directive", text(failure->directive)},
                              {"value", text(failure->value)},
                              {"result", failure->result},
                              {"source", source(failure->source)}};
    }
    // Configuration text is 8-bit in the system's code page; bytes that are not UTF-8 become U+FFFD.
    out << document.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
}

}  // namespace qxconf
