/*
 * The paths that modules ask about and the folders they have made during a
 * parse, so the qxconf command can say what the configuration created or
 * wrote on disk.
 */
#include "server_impl.h"

namespace qx {

void probePath(const char *path)
{
    ParseContext *parse = activeParse();
    if (!parse || !path || !*path) {
        return;
    }
    ServerImpl *server = parse->server;
    if (server->pathProbe) {
        server->pathProbe(server->pathProbeContext, path);
    }
    try {
        server->records.probe(path, sourceOf(""));
    } catch (...) {
        // Out of memory: the path goes unreported, nothing else changes.
    }
}

void madeDir(const char *path)
{
    ParseContext *parse = activeParse();
    if (!parse || !path) {
        return;
    }
    Records &records = parse->server->records;
    try {
        records.madeDirs.push_back({records.keep(path), records.keepSource(sourceOf(""))});
    } catch (...) {
    }
}

}  // namespace qx
