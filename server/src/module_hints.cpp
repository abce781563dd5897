/*
 * What the runner tells the server about modules it does not know itself:
 * which directive names belong to a module and the line that loads it, so
 * that the parser's messages can say what a configuration lacks.
 */
#include <new>

#include "server_impl.h"
#include "suggest.h"

namespace qx {

const ModuleHint *moduleHintFor(const ServerImpl *server, std::string_view key)
{
    for (const ModuleHint &hint : server->moduleHints) {
        if (hasDirectivePrefix(key, hint.prefix)) {
            return &hint;
        }
    }
    return nullptr;
}

std::string_view exampleLoadLine(const ServerImpl *server)
{
    for (const ModuleHint &hint : server->moduleHints) {
        if (!hint.loadLine.empty()) {
            return hint.loadLine;
        }
    }
    return {};
}

}  // namespace qx

int maAddModuleHint(MaServer *handle, const char *prefix, const char *loadLine)
{
    // A prefix is that of the name: a block's "<" or "</" comes before it.
    if (!handle || !prefix || !*prefix || *prefix == '<') {
        return MA_ERR_BAD_ARGS;
    }
    try {
        qx::implOf(handle)->moduleHints.push_back({prefix, loadLine ? loadLine : ""});
    } catch (const std::bad_alloc &) {
        return MA_ERR_MEMORY;
    }
    return 0;
}
