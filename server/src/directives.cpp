/*
 * The server's own directives: listening, virtual-host blocks, SSL files and
 * the host's paths. Each records what it did in the effective configuration
 * with the line it came from. The table below is everything the server adds.
 */
#include <cstdlib>
#include <string>
#include <string_view>

#include "memory.h"
#include "server_impl.h"
#include "text.h"

namespace qx {
namespace {

// Turns configuration lines into settings and records of the server. Registration enters the
// handlers by name, and a handler then receives the state in force, parses its argument, records
// the line and stores the result, giving 0 or an error code. The state decides where a result
// goes: the opening line of a virtual host pushes a state whose route leads to the new host, so
// the lines after it land in that host's record until the closing line pops it. Outside such a
// block, results go to the server level.
ServerImpl *serverOf(MaState *state)
{
    return implOf(state->server);
}

// Returns the error code after logging, so a handler can report and leave in one statement.
int missing(const char *name, const char *usage)
{
    mprError("Directive \"%s\" needs %s", name, usage);
    return MA_ERR_BAD_ARGS;
}

// The whole argument as one path, without enclosing double quotes; nothing
// inside is unescaped. Empty when there is none.
std::string pathArgument(const char *value)
{
    std::string_view text = trimBlanks(value ? value : "");
    // The size test keeps a lone quote from being taken for both ends. A value of "" in quotes
    // becomes empty, which pathSetting reports as missing.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
    }
    return std::string(text);
}

// The home that relative paths of state's host (or the server level) are made absolute against.
std::string homeOf(MaState *state)
{
    // The host's own home comes first, then the server's, then the configuration file's folder. A
    // virtual host is given a home when it is made, so a Home at the server level does not reach
    // into it.
    if (state->route && state->route->host && state->route->host->home) {
        return state->route->host->home;
    }
    return serverOf(state)->home.empty() ? configDirOf(state) : serverOf(state)->home;
}

// [ADDRESS:]PORT with PORT from 0 to 65535; an IPv6 address goes in brackets.
bool validEndpoint(std::string_view endpoint)
{
    // The last colon is the one before the port, so [::1]:443 gives 443. Without a port, [::1]
    // gives "1]", which the digit test refuses. A plain 8080 has no colon and is all port.
    size_t colon = endpoint.rfind(':');
    std::string_view port = colon == std::string_view::npos ? endpoint : endpoint.substr(colon + 1);
    // A colon with nothing before it, as in :80, is refused; the address must be left out together
    // with its colon.
    if (colon != std::string_view::npos && colon == 0) {
        return false;
    }
    // At most five digits keep the number well within an int, so 70000 gets as far as the last
    // comparison and fails there.
    if (port.empty() || port.size() > 5) {
        return false;
    }
    for (char c : port) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return std::atoi(std::string(port).c_str()) <= 65535;
}

int listenDirective(MaState *state, const char *key, const char *value)
{
    char *endpoint = nullptr;
    if (!maTokenize(state, value, "%S", &endpoint)) {
        return missing(key, "one [ADDRESS:]PORT");
    }
    if (!validEndpoint(endpoint)) {
        mprError("Listen \"%s\": expected [ADDRESS:]PORT with a PORT from 0 to 65535", endpoint);
        return MA_ERR_BAD_ARGS;
    }
    MaSource source = sourceOf(directiveName::listen);
    recordApplied(state, directiveName::listen, value, 1, source);
    Records &records = serverOf(state)->records;
    // Unlike recordApplied, which drops its record when memory runs out, a lost listen entry fails
    // the directive.
    try {
        records.listens.push_back({records.keep(endpoint), records.keepSource(source)});
    } catch (...) {
        return MA_ERR_MEMORY;
    }
    return 0;
}

// Reads the block as an HttpHost although it was allocated as a HostImpl, so pub must stay at the
// very start of HostImpl. A further collected pointer added to the host needs its own mark here,
// or its block could be freed while in use.
void manageHost(void *block, int flags)
{
    if (flags & MPR_MANAGE_MARK) {
        auto *host = static_cast<HttpHost *>(block);
        mprMarkBlock(host->name);
        mprMarkBlock(host->home);
    }
}

int virtualHostDirective(MaState *state, const char *key, const char *value)
{
    if (!state->enabled) {
        // Pushed only so that the closing line balances; no host is made.
        MaState *block = maPushState(state);
        if (block) {
            stateImplOf(block)->opensHost = 1;
        }
        return block ? 0 : MA_ERR_MEMORY;
    }
    std::string_view endpoint = trimBlanks(value ? value : "");
    if (endpoint.empty()) {
        return missing(key, "an endpoint, such as <VirtualHost *:80>");
    }
    ServerImpl *server = serverOf(state);
    auto *host = static_cast<HostImpl *>(mprAllocMem(sizeof(HostImpl), MPR_ALLOC_MANAGER | MPR_ALLOC_ZERO));
    if (!host) {
        return MA_ERR_MEMORY;
    }
    mprSetManager(host, manageHost);
    host->pub.name = cloneText(endpoint);
    // A host's home starts as the configuration file's folder, whatever Home said at the top.
    host->pub.home = cloneText(configDirOf(state));
    HttpRoute *route = createRoute(&host->pub);
    // The tests run from left to right, so a host lacking its name, home or route is never added
    // to the server's list.
    if (!host->pub.name || !host->pub.home || !route || mprAddItem(server->hosts, host) < 0) {
        return MA_ERR_MEMORY;
    }
    MaSource source = sourceOf(directiveName::virtualHost);
    // state is still the enclosing level here, so the opening line is recorded there and not under
    // the new host.
    recordApplied(state, directiveName::virtualHost, value, 1, source);
    Records &records = server->records;
    try {
        HostEntry entry;
        entry.record.endpoint = records.keep(endpoint);
        entry.record.home = records.keep(host->pub.home);
        entry.record.source = records.keepSource(source);
        records.hosts.push_back(std::move(entry));
    } catch (...) {
        return MA_ERR_MEMORY;
    }
    // entryFor() uses this index to find the host's entry, so it must be set before a state leads
    // to the host. The first host gets 0, and a ServerName inside its block then goes to
    // records.hosts[0].
    host->record = static_cast<int>(records.hosts.size() - 1);
    MaState *block = maPushState(state);
    if (!block) {
        return MA_ERR_MEMORY;
    }
    // From here on, lines handled with the pushed state reach the new host through its route.
    block->route = route;
    stateImplOf(block)->opensHost = 1;
    return 0;
}

int endVirtualHostDirective(MaState *state, const char *key, const char *value)
{
    if (state->enabled) {
        StateImpl *open = stateImplOf(state);
        // Tested before anything is recorded or popped, so a stray closing line leaves the open
        // block as it was.
        if (!open->opensHost) {
            mprError("\"%s>\" closes no <VirtualHost> block", key);
            const char *opener = open->lineKey ? open->lineKey : open->openKey;
            if (state->prev && opener && activeParse()) {
                logNote("the block open here is \"%s>\" from line %d; close it first", opener,
                        activeParse()->lines.lineOf(open->openLine));
            }
            return MA_ERR_BAD_SYNTAX;
        }
        // Recorded before the pop, while state still leads to the host, so the closing line is
        // listed under the host it ends.
        recordApplied(state, directiveName::endVirtualHost, value, 1, sourceOf(directiveName::endVirtualHost));
    }
    // Blocks that are not enabled are popped too, matching the push made by their opening line.
    maPopState(state);
    return 0;
}

// Records a path-valued setting of the current host (or the server level), made
// absolute against base; *absolute, when asked for, receives the collected path.
int pathSetting(MaState *state, const char *name, const char *value, const char *MaHostRecord::*field,
                const std::string &base, char **absolute = nullptr)
{
    std::string path = pathArgument(value);
    if (path.empty()) {
        return missing(name, "a path");
    }
    char *joined = mprJoinPath(base.c_str(), path.c_str());
    if (!joined) {
        return MA_ERR_MEMORY;
    }
    ServerImpl *server = serverOf(state);
    // The applied record keeps the value as written, while the field below gets the joined path.
    recordApplied(state, name, value, 1, sourceOf(name));
    try {
        // The member pointer picks the field and entryFor() picks the record, so one function
        // serves the four path directives at both levels. A repeated directive replaces the
        // earlier path.
        entryFor(server, state).record.*field = server->records.keep(joined);
    } catch (...) {
        return MA_ERR_MEMORY;
    }
    // Set only on success; after an error the caller's pointer is unchanged.
    if (absolute) {
        *absolute = joined;
    }
    return 0;
}

// The home is read when the line is handled, so a Home further down does not move a path already
// recorded. The key file and Documents follow the same rule.
int sslCertificateFileDirective(MaState *state, const char *, const char *value)
{
    return pathSetting(state, directiveName::sslCertificateFile, value, &MaHostRecord::sslCertificateFile,
                       homeOf(state));
}

int sslCertificateKeyFileDirective(MaState *state, const char *, const char *value)
{
    return pathSetting(state, directiveName::sslCertificateKeyFile, value, &MaHostRecord::sslCertificateKeyFile,
                       homeOf(state));
}

int documentsDirective(MaState *state, const char *, const char *value)
{
    return pathSetting(state, directiveName::documents, value, &MaHostRecord::documents, homeOf(state));
}

int homeDirective(MaState *state, const char *, const char *value)
{
    char *home = nullptr;
    // Joined to the configuration's folder and not to the current home, so repeated lines do not
    // stack: Home a followed by Home b gives b beside a, not a/b.
    int result = pathSetting(state, directiveName::home, value, &MaHostRecord::home, configDirOf(state), &home);
    if (result < 0) {
        return result;
    }
    if (state->route && state->route->host) {
        state->route->host->home = home;  // marked by the host from now on
        return 0;
    }
    try {
        // The server level keeps its home in a std::string, which copies the text and so needs no
        // marking, but the copy can run out of memory.
        serverOf(state)->home = home;
    } catch (...) {
        return MA_ERR_MEMORY;
    }
    return 0;
}

// Sets the name in the record alone; the host's own name remains the endpoint of its opening line.
// A second ServerName at the same level replaces the first.
int serverNameDirective(MaState *state, const char *key, const char *value)
{
    char *name = nullptr;
    if (!maTokenize(state, value, "%S", &name)) {
        return missing(key, "one name");
    }
    ServerImpl *server = serverOf(state);
    recordApplied(state, directiveName::serverName, value, 1, sourceOf(directiveName::serverName));
    try {
        entryFor(server, state).record.serverName = server->records.keep(name);
    } catch (...) {
        return MA_ERR_MEMORY;
    }
    return 0;
}

struct ServerDirective {
    const char *name;
    MaDirective handler;
};

// A row must use the same directiveName constant that its handler passes to sourceOf(). With a
// different one, the line would look as if another directive had called the handler.
constexpr ServerDirective serverDirectives[] = {
    {directiveName::loadModule, loadModuleDirective},
    {directiveName::listen, listenDirective},
    {directiveName::virtualHost, virtualHostDirective},
    {directiveName::endVirtualHost, endVirtualHostDirective},
    {directiveName::sslCertificateFile, sslCertificateFileDirective},
    {directiveName::sslCertificateKeyFile, sslCertificateKeyFileDirective},
    {directiveName::home, homeDirective},
    {directiveName::documents, documentsDirective},
    {directiveName::serverName, serverNameDirective},
};

}  // namespace

// Stops at the first failure and leaves the names added before it registered. The result is then
// MA_ERR_MEMORY, whichever code maAddDirective gave.
int registerServerDirectives(MaServer *server)
{
    for (const ServerDirective &directive : serverDirectives) {
        if (maAddDirective(server, directive.name, directive.handler) < 0) {
            return MA_ERR_MEMORY;
        }
    }
    return 0;
}

}  // namespace qx

int maAddDirective(MaServer *server, const char *name, MaDirective handler)
{
    if (!server || !name) {
        return MA_ERR_BAD_ARGS;
    }
    // The table holds function pointers, which the collector never marks.
    return mprAddKey(server->directives, name, reinterpret_cast<void *>(handler)) ? 0 : MA_ERR_MEMORY;
}
