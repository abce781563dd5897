/*
 * What the server's directives record in the effective configuration: where
 * a directive came from (its line, and the module directive that called it)
 * and the host or server level it applied to.
 */
#include "server_impl.h"

namespace qx {

MaSource sourceOf(const char *ownName)
{
    ParseContext *parse = activeParse();
    if (!parse) {
        return {};
    }
    // A handler running under a line of another name was called by that line's module directive.
    const char *via = parse->depth > 0 && parse->dispatchKey != ownName ? parse->dispatchKey.c_str() : nullptr;
    return {parse->filename.c_str(), parse->line, via, 0, 0};
}

HostEntry &entryFor(ServerImpl *server, MaState *state)
{
    if (state && state->route && state->route->host) {
        int index = reinterpret_cast<HostImpl *>(state->route->host)->record;
        if (index >= 0 && static_cast<size_t>(index) < server->records.hosts.size()) {
            return server->records.hosts[static_cast<size_t>(index)];
        }
    }
    return server->records.server;
}

void recordApplied(MaState *state, const char *name, const char *value, int interpreted, const MaSource &source)
{
    ServerImpl *server = implOf(state->server);
    Records &records = server->records;
    try {
        MaApplied applied{records.keepShared(name), records.keep(value), interpreted, records.keepSource(source)};
        entryFor(server, state).directives.push_back(applied);
    } catch (...) {
        // Out of memory: the record is lost, the directive still applies.
    }
}

}  // namespace qx
