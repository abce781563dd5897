/*
 * LoadModule NAME PATH: finds the module file (in the folders searched first,
 * next to the configuration file, then in the folders searched last), loads
 * it and calls its entry "ma" + Name + "Init" with the HTTP service and the
 * module object.
 */
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "server_impl.h"
#include "text.h"

namespace qx {
namespace {

// Only marking needs work here: the name and path set by loadModuleDirective are separate blocks,
// so they must be marked for as long as the module is reachable. On a free there is nothing to do,
// as the sweep takes unmarked blocks by itself.
void manageModule(void *block, int flags)
{
    if (flags & MPR_MANAGE_MARK) {
        auto *module = static_cast<MprModule *>(block);
        mprMarkBlock(module->name);
        mprMarkBlock(module->path);
    }
}

// "probeModule" gives "maProbeModuleInit".
std::string entryName(const std::string &name)
{
    std::string entry = "ma" + name + "Init";
    entry[2] = static_cast<char>(std::toupper(static_cast<unsigned char>(entry[2])));
    return entry;
}

// The files to try, in order: the folders searched first, the configuration
// file's folder, then the folders searched last.
std::vector<std::string> candidates(MaState *state, const std::string &path)
{
    std::string file = path;
    // Only the last part of the path decides whether the suffix is added: "mods.d/probe" gets it,
    // "mods/probe.so" does not.
    std::string base = mprGetPathBase(path.c_str()) ? mprGetPathBase(path.c_str()) : path;
    if (base.find('.') == std::string::npos) {
        file += platform::librarySuffix();
    }
    // An absolute path is the sole candidate; no folder is searched for it.
    if (platform::isAbsolute(file.c_str())) {
        return {file};
    }
    ServerImpl *server = implOf(state->server);
    std::vector<std::string> tried;
    auto add = [&](const std::string &dir) {
        char *joined = mprJoinPath(dir.c_str(), file.c_str());
        // A folder that repeats an earlier result is dropped, so the first position counts and the
        // error message names each path once.
        if (joined && std::find(tried.begin(), tried.end(), joined) == tried.end()) {
            tried.emplace_back(joined);
        }
    };
    for (const std::string &dir : server->moduleDirsFirst)
        add(dir);
    add(configDirOf(state));
    for (const std::string &dir : server->moduleDirsLast)
        add(dir);
    return tried;
}

std::string joinForMessage(const std::vector<std::string> &paths)
{
    std::string text;
    for (const std::string &path : paths) {
        text += (text.empty() ? "\"" : ", \"") + path + "\"";
    }
    return text;
}

}  // namespace

// A negative result makes the parser fail the line, so each error path first logs what went wrong,
// except when memory runs out.
int loadModuleDirective(MaState *state, const char *key, const char *value)
{
    char *name = nullptr, *path = nullptr;
    if (!maTokenize(state, value, "%S %S", &name, &path)) {
        std::string_view example = exampleLoadLine(implOf(state->server));
        if (example.empty()) {
            mprError("Directive \"%s\" needs a NAME and a PATH", key);
        } else {
            mprError("Directive \"%s\" needs a NAME and a PATH, such as \"%.*s\"", key,
                     static_cast<int>(example.size()), example.data());
        }
        return MA_ERR_BAD_ARGS;
    }
    ServerImpl *server = implOf(state->server);
    try {
        std::vector<std::string> tried = candidates(state, path);
        const std::string *found = nullptr;
        // The first path that exists wins, even if it then fails to load; later ones are not
        // tried. The pointer refers into tried, which must not change while found is in use.
        for (const std::string &candidate : tried) {
            if (platform::pathExists(candidate.c_str())) {
                found = &candidate;
                break;
            }
        }
        if (!found) {
            mprError("Cannot find module \"%s\": tried %s", name, joinForMessage(tried).c_str());
            return MA_ERR_CANT_LOAD;
        }
        std::string reason;
        void *library = platform::loadLibrary(found->c_str(), &reason);
        if (!library) {
            mprError("Cannot load module \"%s\" from \"%s\": %s", name, found->c_str(), reason.c_str());
            return MA_ERR_CANT_LOAD;
        }
        std::string entry = entryName(name);
        auto start = reinterpret_cast<MprModuleEntry>(platform::findSymbol(library, entry.c_str()));
        if (!start) {
            // The library is not yet in server->libraries, so it has to be released here.
            platform::unloadLibrary(library);
            mprError("Module \"%s\" (\"%s\") has no entry %s", name, found->c_str(), entry.c_str());
            return MA_ERR_CANT_LOAD;
        }
        // Kept loaded until every collected block is freed: managers may live in it.
        server->libraries.push_back(library);
        auto *module = static_cast<MprModule *>(mprAllocMem(sizeof(MprModule), MPR_ALLOC_MANAGER | MPR_ALLOC_ZERO));
        if (!module) {
            return MA_ERR_MEMORY;
        }
        mprSetManager(module, manageModule);
        module->name = sclone(name);
        module->path = cloneText(*found);
        // Until the list holds the module, nothing marks these blocks; that is sound because no
        // collection runs inside a handler.
        if (!module->name || !module->path || mprAddItem(server->modules, module) < 0) {
            return MA_ERR_MEMORY;
        }
        // Recorded before the entry runs, so the line counts as applied even if the module then
        // fails to start.
        recordApplied(state, directiveName::loadModule, value, 1, sourceOf(directiveName::loadModule));
        // The parser looks up each key when it reaches the line, so directives the entry adds work
        // only on lines below this one.
        int result = start(server->pub.http, module);
        // Only a negative result is a failure. The library and the module object stay registered
        // even then.
        if (result < 0) {
            mprError("Module \"%s\" failed to start: %s returned %d", name, entry.c_str(), result);
            return result;
        }
        return 0;
    } catch (...) {
        return MA_ERR_MEMORY;
    }
}

}  // namespace qx
