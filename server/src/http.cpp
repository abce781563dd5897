/*
 * The HTTP service as modules see it: a table of stages by name, each with
 * one data slot, and the server object that owns the service.
 */
#include "memory.h"
#include "qxserver/http.h"
#include "server_impl.h"

struct Http {
    explicit Http(MaServer *owner) : server(owner) {}
    void manage() const { mprMarkBlock(stages); }

    MaServer *server;  // not a collected block: the server marks itself
    MprHash *stages = nullptr;
};

namespace {

void manageStage(void *block, int flags)
{
    if (flags & MPR_MANAGE_MARK) {
        auto *stage = static_cast<HttpStage *>(block);
        mprMarkBlock(stage->name);
        // The slot may hold anything; only a collected block is marked.
        mprMarkBlock(stage->stageData);
    }
}

}  // namespace

namespace qx {

Http *createHttp(MaServer *server)
{
    Http *http = allocObject<Http>(server);
    if (http) {
        http->stages = mprCreateHash(-1, 0);
        if (!http->stages) {
            return nullptr;
        }
    }
    return http;
}

}  // namespace qx

HttpStage *httpCreateStage(Http *http, const char *name, int flags, MprModule *)
{
    if (!http || !name) {
        return nullptr;
    }
    auto *stage = static_cast<HttpStage *>(mprAllocMem(sizeof(HttpStage), MPR_ALLOC_MANAGER | MPR_ALLOC_ZERO));
    if (!stage) {
        return nullptr;
    }
    mprSetManager(stage, manageStage);
    stage->name = sclone(name);
    stage->flags = flags;
    if (!stage->name || !mprAddKey(http->stages, name, stage)) {
        return nullptr;
    }
    return stage;
}

HttpStage *httpLookupStage(Http *http, const char *name)
{
    return http ? static_cast<HttpStage *>(mprLookupKey(http->stages, name)) : nullptr;
}

void *httpGetContext(Http *http)
{
    return http ? http->server : nullptr;
}
