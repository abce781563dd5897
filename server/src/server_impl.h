/*
 * The server object behind MaServer, the state behind MaState, the host
 * behind HttpHost, and the parse that is running: what the parser, the
 * server's own directives and the log share inside the server stand-in.
 */
#ifndef QXSERVER_SERVER_IMPL_H
#define QXSERVER_SERVER_IMPL_H

#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "line_map.h"
#include "qxserver/runner.h"
#include "records.h"

namespace qx {

struct ParseContext;

// maAddModuleHint: names beginning with prefix belong to a module that
// loadLine loads ("" when the runner did not say how).
struct ModuleHint {
    std::string prefix;
    std::string loadLine;
};

struct ServerImpl {
    MaServer pub;                              // first, so an MaServer pointer is its server
    HttpRoute *route = nullptr;                // the server level's route, without a host
    MprList *states = nullptr;                 // every state the server made: their addresses are never reused
    MprList *modules = nullptr;                // MprModule objects
    MprList *hosts = nullptr;                  // HttpHost objects
    std::vector<std::string> moduleDirsFirst;  // searched before the configuration file's folder
    std::vector<std::string> moduleDirsLast;   // and these after it
    MaPathProbe pathProbe = nullptr;
    void *pathProbeContext = nullptr;
    MaSavedProbe savedProbe = nullptr;
    void *savedProbeContext = nullptr;
    int traceLevel = INT_MAX;       // maSetTraceLevel: deeper traces are not recorded
    bool checkOnly = false;         // maSetCheckOnly: nothing is created on disk
    std::vector<void *> libraries;  // unloaded only after everything is freed
    std::string home;               // the server level's home during a parse
    Records records;
    ParseContext *parse = nullptr;
    // What the runner told about modules, in the order told.
    std::vector<ModuleHint> moduleHints;

    void manage() const;
};

inline ServerImpl *implOf(MaServer *server)
{
    return reinterpret_cast<ServerImpl *>(server);
}

// A state with what the parser needs to check that blocks balance.
struct StateImpl {
    MaState pub;    // first
    char *openKey;  // the directive that pushed it
    char *lineKey;  // the directive of the line that pushed it (a module's, when its handler called openKey)
    int openLine;
    int opensHost;  // pushed by <VirtualHost
    int depth;      // states above it: 0 for the top
};

inline StateImpl *stateImplOf(MaState *state)
{
    return reinterpret_cast<StateImpl *>(state);
}

// A host with the index of its record in the effective configuration.
struct HostImpl {
    HttpHost pub;  // first
    int record;
};

struct ParseContext {
    ServerImpl *server;
    std::string filename;  // as given
    std::string confDir;   // absolute
    char *filenameBlock;   // the collected copy every state points to
    MprFile *file;
    MaState *top;
    int line = 0;
    size_t lineLog = 0;        // the first log record of the line being handled
    int depth = 0;             // handler calls the parser has under way
    std::string dispatchKey;   // the directive of the line being handled
    bool poppedAtTop = false;  // a handler popped the top state
    bool tooDeep = false;      // a handler pushed a state past maxDepth
    bool reachedEnd = false;   // every line was read: a failure now is the file's, not a line's
    LineMap lines;             // the file's line of each counted line
    // The first closing line that closed a block of another kind than its own:
    // that block is the one left open when the file ends unbalanced.
    struct Misclosed {
        int line = 0;         // counted line of the closing directive, 0 when none
        std::string closing;  // its directive
        std::string opener;   // the directive of the line that opened the block it closed
        int openLine = 0;     // counted
    } misclosed;
};

// The deepest nesting of blocks a parse takes: far beyond any real configuration,
// it stops a runaway one before its states fill the memory.
inline constexpr int maxDepth = 10000;

// The parse under way, or none.
ParseContext *activeParse();
void setActiveParse(ParseContext *parse);

// The server that log records go to: the one parsing, else the newest.
ServerImpl *logServer();

// Where a server directive named ownName comes from: the line being parsed,
// and the module directive whose handler called it, if any.
MaSource sourceOf(const char *ownName);

// The record of the host that state's route belongs to, or of the server level.
HostEntry &entryFor(ServerImpl *server, MaState *state);

// A note on the log record just made: its cause, or what to do about it.
void logNote(const char *format, ...);

// A path a module asks about, before it is answered; a folder a module made.
void probePath(const char *path);
void madeDir(const char *path);

// Adds name and value (as received) to the directive list of state's host.
void recordApplied(MaState *state, const char *name, const char *value, int interpreted, const MaSource &source);

// Internal constructors.
Http *createHttp(MaServer *server);
HttpRoute *createRoute(HttpHost *host);
MaState *createTopState(ServerImpl *server, ParseContext *parse);
int registerServerDirectives(MaServer *server);
// The stage through which modules list their INI hosts (host_report.h). 0 or MA_ERR_MEMORY.
int registerHostReport(MaServer *server);
int loadModuleDirective(MaState *state, const char *key, const char *value);

// The names of the server's own directives: each handler records itself under its
// name, and the table registers it under the same one.
namespace directiveName {
inline constexpr const char loadModule[] = "LoadModule";
inline constexpr const char listen[] = "Listen";
inline constexpr const char virtualHost[] = "<VirtualHost";
inline constexpr const char endVirtualHost[] = "</VirtualHost";
inline constexpr const char sslCertificateFile[] = "SSLCertificateFile";
inline constexpr const char sslCertificateKeyFile[] = "SSLCertificateKeyFile";
inline constexpr const char home[] = "Home";
inline constexpr const char documents[] = "Documents";
inline constexpr const char serverName[] = "ServerName";
}  // namespace directiveName

// The hint whose prefix key begins with (after its "<" or "</"), or none.
const ModuleHint *moduleHintFor(const ServerImpl *server, std::string_view key);
// The LoadModule line of the first hint that has one, or "" when none has.
std::string_view exampleLoadLine(const ServerImpl *server);

// The folder of the file at path (".", the current folder, when it has none), made
// absolute against the current folder; "" when out of memory.
std::string absoluteDirOf(const char *path);
// The directory that %P and the server's paths are made absolute against: that of
// the configuration being parsed, or else of the file the state was read from.
std::string configDirOf(MaState *state);

}  // namespace qx

#endif
