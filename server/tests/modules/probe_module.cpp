// A small module for the server's LoadModule tests: it registers a stage
// whose data slot holds a collected block with a manager, and directives that
// call the server's own directives the way a real module does.
#include <qxserver/server.h>

namespace {

struct ProbeData {
    char *text;
};

void manageProbeData(void *block, int flags)
{
    if (flags & MPR_MANAGE_MARK) {
        mprMarkBlock(static_cast<ProbeData *>(block)->text);
    }
}

// Calls the server's directive named by the first word with the rest, as a module would.
int callDirective(MaState *state, const char *, const char *value)
{
    char *name = nullptr, *rest = nullptr;
    if (!maTokenize(state, value, "%S %*", &name, &rest)) {
        return -8;
    }
    auto handler = reinterpret_cast<MaDirective>(mprLookupKey(state->server->directives, name));
    if (!handler) {
        return -8;
    }
    state->key = sclone(name);
    return handler(state, name, rest);
}

int failDirective(MaState *, const char *, const char *value)
{
    mprError("probe fails with %s", value);
    return -42;
}

// "Probe.Return N" returns N without logging, as a module directive may.
int returnDirective(MaState *state, const char *, const char *value)
{
    int result = 0;
    return maTokenize(state, value, "%N", &result) ? result : -8;
}

// "Probe.Log N text": a warning for N < 0, else a trace at level N.
int logDirective(MaState *state, const char *, const char *value)
{
    int level = 0;
    char *text = nullptr;
    if (!maTokenize(state, value, "%N %*", &level, &text)) {
        return -8;
    }
    if (level < 0) {
        mprWarn("%s", text);
    } else {
        mprLog(level, "%s", text);
    }
    return 0;
}

}  // namespace

extern "C" QX_MODULE_EXPORT int maProbeModuleInit(Http *http, MprModule *module)
{
    HttpStage *stage = httpCreateStage(http, "probeModule", HTTP_STAGE_MODULE, module);
    if (!stage) {
        return -16;
    }
    auto *data = static_cast<ProbeData *>(mprAllocMem(sizeof(ProbeData), MPR_ALLOC_MANAGER | MPR_ALLOC_ZERO));
    if (!data) {
        return -16;
    }
    mprSetManager(data, manageProbeData);
    data->text = sfmt("loaded as %s", module->name);
    stage->stageData = data;
    auto *server = static_cast<MaServer *>(httpGetContext(http));
    maAddDirective(server, "Probe.Call", callDirective);
    maAddDirective(server, "Probe.Fail", failDirective);
    maAddDirective(server, "Probe.Log", logDirective);
    maAddDirective(server, "Probe.Return", returnDirective);
    return 0;
}

// An entry that fails, for LoadModule's handling of a module that cannot start.
extern "C" QX_MODULE_EXPORT int maBrokenProbeInit(Http *, MprModule *)
{
    return -16;
}
