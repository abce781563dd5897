/*
 * The server object's life: creating it with its directive table, HTTP
 * service and server-level route, marking what it holds at every collection,
 * and destroying it. The runtime's memory ends with the last server: every
 * block is freed, managers told, and only then are the modules unloaded,
 * since the managers' code lives in them.
 */
#include <algorithm>
#include <memory>

#include "memory.h"
#include "platform/platform.h"
#include "server_impl.h"

namespace qx {
namespace {

std::vector<ServerImpl *> &servers()
{
    static std::vector<ServerImpl *> list;
    return list;
}

ParseContext *&parseSlot()
{
    static ParseContext *parse = nullptr;
    return parse;
}

void markServers()
{
    for (ServerImpl *server : servers()) {
        server->manage();
    }
}

void manageRoute(void *block, int flags)
{
    if (flags & MPR_MANAGE_MARK) {
        mprMarkBlock(static_cast<HttpRoute *>(block)->host);
    }
}

void unloadLibraries(ServerImpl *server)
{
    for (auto it = server->libraries.rbegin(); it != server->libraries.rend(); ++it) {
        platform::unloadLibrary(*it);
    }
    server->libraries.clear();
}

}  // namespace

void ServerImpl::manage() const
{
    mprMarkBlock(pub.directives);
    mprMarkBlock(pub.http);
    mprMarkBlock(route);
    mprMarkBlock(states);
    mprMarkBlock(modules);
    mprMarkBlock(hosts);
    if (parse) {
        mprMarkBlock(parse->file);
        mprMarkBlock(parse->filenameBlock);
        mprMarkBlock(parse->top);
    }
}

ParseContext *activeParse()
{
    return parseSlot();
}
void setActiveParse(ParseContext *parse)
{
    parseSlot() = parse;
}

ServerImpl *logServer()
{
    if (ParseContext *parse = activeParse()) {
        return parse->server;
    }
    return servers().empty() ? nullptr : servers().back();
}

HttpRoute *createRoute(HttpHost *host)
{
    auto *route = static_cast<HttpRoute *>(mprAllocMem(sizeof(HttpRoute), MPR_ALLOC_MANAGER | MPR_ALLOC_ZERO));
    if (route) {
        mprSetManager(route, manageRoute);
        route->host = host;
    }
    return route;
}

}  // namespace qx

using qx::ServerImpl;

MaServer *maCreateServer(void)
{
    auto server = std::unique_ptr<ServerImpl>(new (std::nothrow) ServerImpl());
    if (!server) {
        return nullptr;
    }
    try {
        qx::servers().push_back(server.get());
    } catch (...) {
        return nullptr;
    }
    qx::setRootMarker(qx::markServers);
    qx::setCollectGuard([] { return !qx::activeParse() || qx::activeParse()->depth == 0; });
    // Rooted from here on, so what follows is kept.
    server->pub.directives = mprCreateHash(-1, MPR_HASH_STATIC_VALUES);
    server->pub.http = qx::createHttp(&server->pub);
    server->route = qx::createRoute(nullptr);
    server->states = mprCreateList(-1, 0);
    server->modules = mprCreateList(-1, 0);
    server->hosts = mprCreateList(-1, 0);
    if (!server->pub.directives || !server->pub.http || !server->route || !server->states || !server->modules ||
        !server->hosts || qx::registerServerDirectives(&server->pub) < 0 || qx::registerHostReport(&server->pub) < 0) {
        maDestroyServer(&server.release()->pub);
        return nullptr;
    }
    return &server.release()->pub;
}

void maDestroyServer(MaServer *handle)
{
    if (!handle) {
        return;
    }
    std::unique_ptr<ServerImpl> server(qx::implOf(handle));
    auto &list = qx::servers();
    list.erase(std::remove(list.begin(), list.end(), server.get()), list.end());
    if (list.empty()) {
        qx::freeEverything();
    } else {
        mprCollect();
    }
    qx::unloadLibraries(server.get());
}

void maSetModuleDir(MaServer *handle, const char *dir)
{
    if (!handle) {
        return;
    }
    auto &dirs = qx::implOf(handle)->moduleDirsLast;
    dirs.clear();
    maAddModuleDir(handle, dir, 0);
}

void maAddModuleDir(MaServer *handle, const char *dir, int first)
{
    if (!handle || !dir || !*dir) {
        return;
    }
    qx::ServerImpl *server = qx::implOf(handle);
    try {
        (first ? server->moduleDirsFirst : server->moduleDirsLast).emplace_back(dir);
    } catch (...) {
        // Out of memory: the folder is not searched, and LoadModule names the folders it tried.
    }
}

void maSetTraceLevel(MaServer *handle, int level)
{
    if (handle) {
        qx::implOf(handle)->traceLevel = level;
    }
}

void maSetPathProbe(MaServer *handle, MaPathProbe probe, void *context)
{
    if (handle) {
        qx::implOf(handle)->pathProbe = probe;
        qx::implOf(handle)->pathProbeContext = context;
    }
}
