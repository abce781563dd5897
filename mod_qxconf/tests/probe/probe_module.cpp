// A build of the module for tests only: the module itself plus a second entry,
// maQxConfProbeInit, that counts the blocks of the module's own copy of the INI
// library and makes its allocations or writes fail on request.
//   LoadModule qxConfProbe mod_qxconf_probe     (first)
//   QX.Probe.FailAlloc N                         the Nth INI allocation from here fails
//   QX.Probe.FailWrites                          every write of a save fails
//   QX.Probe.FailCollected N                     the Nth collected allocation from here fails
//   QX.Probe.CountLive                           notes the INI blocks alive at this line
#include <cstdlib>
#include <cstring>

#include <qxini/ini.h>
#include <qxserver/export.h>
#include <qxserver/server.h>

#include "support/probe.h"

namespace {

ProbeControls controls;

// Every block carries its size in front, so that a resize can keep the count right.
struct alignas(16) Header {
    size_t size;
};

bool shouldFail()
{
    controls.allocations++;
    if (controls.failAt > 0 && --controls.failAt == 0) {
        return true;
    }
    return false;
}

void *probeAlloc(size_t size)
{
    if (shouldFail()) {
        return nullptr;
    }
    auto *header = static_cast<Header *>(std::malloc(sizeof(Header) + size));
    if (!header) {
        return nullptr;
    }
    header->size = size;
    controls.liveBlocks++;
    return header + 1;
}

void probeRelease(void *block)
{
    if (block) {
        controls.liveBlocks--;
        std::free(static_cast<Header *>(block) - 1);
    }
}

void *probeResize(void *block, size_t size)
{
    if (!block) {
        return probeAlloc(size);
    }
    if (shouldFail()) {
        return nullptr;
    }
    auto *header = static_cast<Header *>(std::realloc(static_cast<Header *>(block) - 1, sizeof(Header) + size));
    if (!header) {
        return nullptr;
    }
    header->size = size;
    return header + 1;
}

const IniAllocator probeAllocator = {probeAlloc, probeResize, probeRelease};

int failWrite(int, void *)
{
    return controls.failWrites;
}

int failAllocDirective(MaState *state, const char *, const char *value)
{
    int n = 0;
    if (!maTokenize(state, value, "%N", &n)) {
        return -8;
    }
    controls.failAt = n;
    return 0;
}

int failCollectedDirective(MaState *state, const char *, const char *value)
{
    int n = 0;
    if (!maTokenize(state, value, "%N", &n)) {
        return -8;
    }
    mprSetAllocFault(n);
    return 0;
}

int failWritesDirective(MaState *, const char *, const char *)
{
    controls.failWrites = 1;
    return 0;
}

int countLiveDirective(MaState *, const char *, const char *)
{
    controls.liveAtCount = controls.liveBlocks;
    return 0;
}

}  // namespace

extern "C" QX_MODULE_EXPORT int maQxConfProbeInit(Http *http, MprModule *module)
{
    HttpStage *stage = httpCreateStage(http, probeStageName, HTTP_STAGE_MODULE, module);
    if (!stage) {
        return -16;
    }
    controls = {};
    stage->stageData = &controls;
    iniSetAllocator(&probeAllocator);
    iniSetWriteFault(failWrite, nullptr);
    auto *server = static_cast<MaServer *>(httpGetContext(http));
    maAddDirective(server, "QX.Probe.FailAlloc", failAllocDirective);
    maAddDirective(server, "QX.Probe.FailWrites", failWritesDirective);
    maAddDirective(server, "QX.Probe.FailCollected", failCollectedDirective);
    maAddDirective(server, "QX.Probe.CountLive", countLiveDirective);
    return 0;
}
