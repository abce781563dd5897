/*
 * The module's one exported entry and its directive table: everything the
 * module adds to the server, read top to bottom as name -> handler.
 */
#include <qxserver/export.h>

#include "attributes.h"
#include "blocks.h"
#include "keep_layout.h"
#include "loading.h"
#include "server_calls.h"

namespace {

struct ConfDirective {
    const char *name;
    MaDirective handler;
};

constexpr ConfDirective confDirectives[] = {
    {"QX.Conf.DefaultsStore", defaultsStoreDirective},
    {"QX.Conf.LoadINI", loadIniDirective},
    {"QX.Conf.Listen", listenDirective},
    {"QX.Conf.ConfigureSSLCerts", configureSslCertsDirective},
    {"<QX.Conf.IfCurrentHost", ifCurrentHostDirective},
    {"</QX.Conf.IfCurrentHost", endIfDirective},
    {"<QX.Conf.IfAnyHost", ifAnyHostDirective},
    {"</QX.Conf.IfAnyHost", endIfDirective},
    {"<QX.Conf.EachVirtualHost", eachVirtualHostDirective},
    {"</QX.Conf.EachVirtualHost", endEachVirtualHostDirective},
    // Added after the ten, which keep their order.
    {"QX.Conf.KeepLayout", keepLayoutDirective},
};

}  // namespace

// Registers the stage that holds the attribute registry and adds the directives.
// confOk, or confErrMemory when the stage or the registry cannot be made.
extern "C" QX_MODULE_EXPORT int maQxConfModuleInit(Http *http, MprModule *module)
{
    HttpStage *stage = httpCreateStage(http, confStageName, HTTP_STAGE_MODULE, module);
    if (!stage) {
        return confErrMemory;
    }
    MprHash *registry = mprCreateHash(-1, 0);
    if (!registry) {
        return confErrMemory;
    }
    stage->stageData = registry;

    auto *server = static_cast<MaServer *>(httpGetContext(http));
    for (const ConfDirective &directive : confDirectives) {
        // A failed registration shows up later as an unknown directive line.
        maAddDirective(server, directive.name, directive.handler);
    }
    return confOk;
}
