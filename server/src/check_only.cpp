/*
 * Checks that write nothing: the stage that tells modules a parse is a check,
 * with the scratch folder they write into instead and the pairs they record,
 * and what the runner reads back from it.
 */
#include "qxserver/check_only.h"

#include "memory.h"
#include "qxserver/http.h"
#include "server_impl.h"

namespace {

void manageCheckOnly(void *block, int flags)
{
    if (flags & MPR_MANAGE_MARK) {
        auto *check = static_cast<MaCheckOnly *>(block);
        mprMarkBlock(check->folder);
        mprMarkBlock(check->saved);
    }
}

// The check's probe: tells the runner's, which may be set before or after the check.
void tellSaved(void *context, const char *target, const char *saved, int keysAdded)
{
    auto *server = static_cast<qx::ServerImpl *>(context);
    if (server->savedProbe) {
        server->savedProbe(server->savedProbeContext, target, saved, keysAdded);
    }
}

}  // namespace

void maSetSavedProbe(MaServer *handle, MaSavedProbe probe, void *context)
{
    if (handle) {
        qx::implOf(handle)->savedProbe = probe;
        qx::implOf(handle)->savedProbeContext = context;
    }
}

int maSetCheckOnly(MaServer *handle, const char *folder)
{
    if (!handle || !folder || !*folder) {
        return MA_ERR_BAD_ARGS;
    }
    qx::ServerImpl *server = qx::implOf(handle);
    auto *check = static_cast<MaCheckOnly *>(mprAllocMem(sizeof(MaCheckOnly), MPR_ALLOC_MANAGER | MPR_ALLOC_ZERO));
    if (!check) {
        return MA_ERR_MEMORY;
    }
    mprSetManager(check, manageCheckOnly);
    check->folder = sclone(folder);
    check->saved = mprCreateHash(-1, 0);
    check->probe = tellSaved;
    check->probeContext = server;
    // Held by the stage from here on, which the server's HTTP service marks.
    HttpStage *stage =
        check->folder && check->saved ? httpCreateStage(handle->http, MA_CHECK_ONLY_STAGE, 0, nullptr) : nullptr;
    if (!stage) {
        return MA_ERR_MEMORY;
    }
    stage->stageData = check;
    server->checkOnly = true;
    return 0;
}

const char *maSavedInstead(MaServer *handle, const char *target)
{
    if (!handle || !target) {
        return nullptr;
    }
    HttpStage *stage = httpLookupStage(handle->http, MA_CHECK_ONLY_STAGE);
    auto *check = stage ? static_cast<MaCheckOnly *>(stage->stageData) : nullptr;
    return check ? static_cast<const char *>(mprLookupKey(check->saved, target)) : nullptr;
}
