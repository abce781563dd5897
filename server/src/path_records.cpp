/*
 * The paths that modules ask about and the folders they have made during a
 * parse, so the qxconf command can say what the configuration created or
 * wrote on disk.
 */
#include <new>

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
    } catch (const std::bad_alloc &) {
        // The module's question is still answered; only the report misses the path.
        mprError("Out of memory noting path \"%s\", which a module asked about: what the configuration touched on "
                 "disk is reported without it",
                 path);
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
    } catch (const std::bad_alloc &) {
        // The folder is made (or, in a check, would be); only the report misses it.
        mprError("Out of memory noting folder \"%s\" as made: what the configuration created is reported without it",
                 path);
    }
}

}  // namespace qx
