/*
 * The server stand-in's configuration parser: the server object, its directive
 * table, the stack of configuration states, and what a parse amounts to (the
 * effective configuration and the log), which the qxconf command and the tests
 * read. Modules use only the first half of this header.
 */
#ifndef QXSERVER_CONFIG_H
#define QXSERVER_CONFIG_H

#include <stdint.h>

#include "qxserver/export.h"
#include "qxserver/http.h"
#include "qxserver/runtime.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MaServer MaServer;
typedef struct MaState MaState;

/* A directive handler: (state, directive key, rest of the line). Negative fails the line. */
typedef int (*MaDirective)(MaState *state, const char *key, const char *value);

/* One level of configuration nesting. States are collected and stay alive until
 * the parse ends, so no address is reused while a configuration is parsed. */
struct MaState {
    MaServer *server;
    Http *http;
    HttpRoute *route;     /* route->host is the host block this state is in, or none */
    MprFile *file;        /* the open configuration file */
    char *key;            /* the directive being handled */
    char *filename;
    int lineNumber;
    int enabled;          /* 0: the parser skips ordinary lines of this state */
    MaState *prev;        /* the parent state; none at the top */
    MaState *top;         /* the top state; top->current is the state being parsed in */
    MaState *current;
};

struct MaServer {
    MprHash *directives;  /* directive name to MaDirective, stored as a pointer */
    Http *http;
};

/* Binds name to handler, replacing an earlier binding. 0, or -16 when out of memory. */
QX_SERVER_API int maAddDirective(MaServer *server, const char *name, MaDirective handler);
/* Pushes a child of state, which inherits the enabled flag and the route, and
 * becomes top->current. Returns it, or none when out of memory. */
QX_SERVER_API MaState *maPushState(MaState *state);
/* Pops state; its parent becomes top->current and is returned. Popping the
 * top state returns none and makes the parser fail the line as unbalanced. */
QX_SERVER_API MaState *maPopState(MaState *state);
/* Reads value by format and stores through the pointers that follow:
 * "%P" a path (char **), quotes removed, made absolute against the directory
 * of the configuration file; "%S" a word or quoted string (char **);
 * "%N" a decimal number (int *); "%*" the rest of the line (char **).
 * 1 on success, 0 when value does not match the format. */
QX_SERVER_API int maTokenize(MaState *state, const char *value, const char *format, ...);

/* ---- Running the server (the qxconf command and tests) ------------------ */

/* A new server with its own directives registered; none when out of memory.
 * The runtime starts with the first server and ends with the last. */
QX_SERVER_API MaServer *maCreateServer(void);
/* Frees the server and everything collected, then unloads its modules. */
QX_SERVER_API void maDestroyServer(MaServer *server);
/* A folder searched for modules after the configuration file's own; it
 * replaces the folders that earlier calls set this way. */
QX_SERVER_API void maSetModuleDir(MaServer *server, const char *dir);
/* Adds a folder to search for modules: before the configuration file's own
 * folder when first is 1, after it otherwise; in the order added. */
QX_SERVER_API void maAddModuleDir(MaServer *server, const char *dir, int first);
/* Called with each path a module asks about (mprPathExists) during a parse,
 * before it is answered, so a caller can note what the path held before the
 * configuration touched it. */
typedef void (*MaPathProbe)(void *context, const char *path);
QX_SERVER_API void maSetPathProbe(MaServer *server, MaPathProbe probe, void *context);
/* Parses a configuration file. 0 when every line succeeded; otherwise the
 * failing line's negative result (see maGetFailure), or MA_ERR_CANT_READ when
 * the file cannot be read. */
QX_SERVER_API int maParseConfig(MaServer *server, const char *path);

#define MA_ERR_CANT_READ (-2)
/* Results of the server's own directives and of the parser's checks. */
#define MA_ERR_BAD_SYNTAX (-3)  /* unbalanced block, bad line, control bytes */
#define MA_ERR_CANT_LOAD (-4)   /* LoadModule: no such file, not a module, no entry */
#define MA_ERR_BAD_STATE (-5)   /* maParseConfig called while a parse runs */
#define MA_ERR_UNKNOWN (-6)     /* a directive of a module's prefix that no loaded module defines */
#define MA_ERR_BAD_ARGS (-8)    /* a directive's arguments are missing or malformed */
#define MA_ERR_MEMORY (-16)

/* A short reason for one of the MA_ERR_ codes above; a fixed text for any
 * other number. The text is static. */
QX_SERVER_API const char *maErrorText(int code);

/* Longer lines fail with MA_ERR_BAD_SYNTAX. */
#define MA_MAX_LINE_LENGTH 65536

/* Where something in the effective configuration came from. A host loop
 * makes the parser read the lines of its body once per host: such a line
 * carries the pass that read it. */
typedef struct MaSource {
    const char *file;     /* none for the server's own defaults */
    int line;             /* the line of the file, counted from 1 */
    const char *via;      /* the module directive that called it, or none */
    int pass;             /* 0 for a line read once; else 1, 2, ... for the pass that read it */
    int passes;           /* the number of passes of that stretch; 0 when the parse stopped inside it */
} MaSource;

/* A directive as a host or the server level received it. */
typedef struct MaApplied {
    const char *name;
    const char *value;    /* exactly as the handler received it (none for none) */
    int interpreted;      /* 0: an unknown directive, recorded but not acted upon */
    MaSource source;
} MaApplied;

typedef struct MaListen {
    const char *endpoint; /* [ADDRESS:]PORT as given */
    MaSource source;
} MaListen;

/* A host block, or the server level (endpoint none). */
typedef struct MaHostRecord {
    const char *endpoint;
    const char *home;
    const char *documents;
    const char *serverName;
    const char *sslCertificateFile;
    const char *sslCertificateKeyFile;
    MaSource source;      /* the <VirtualHost line */
    int directiveCount;
    const MaApplied *directives;  /* in the order applied */
} MaHostRecord;

#define MA_LOG_ERROR 0
#define MA_LOG_WARNING 1
#define MA_LOG_TRACE 2
#define MA_LOG_NOTE 3         /* the server's note on the record before it: a cause, what to do */

typedef struct MaLogRecord {
    int kind;             /* MA_LOG_ERROR, MA_LOG_WARNING, MA_LOG_TRACE or MA_LOG_NOTE */
    int level;            /* the trace level; 0 for errors and warnings */
    const char *message;
    MaSource source;      /* the line being parsed when it was logged */
} MaLogRecord;

typedef struct MaFailure {
    const char *directive;
    const char *value;
    int result;
    MaSource source;
} MaFailure;

/* Views of the last parse, valid until the next parse or maDestroyServer. */
QX_SERVER_API int maListenCount(MaServer *server);
QX_SERVER_API const MaListen *maListenAt(MaServer *server, int index);
QX_SERVER_API const MaHostRecord *maServerRecord(MaServer *server);
QX_SERVER_API int maHostCount(MaServer *server);
QX_SERVER_API const MaHostRecord *maHostAt(MaServer *server, int index);
QX_SERVER_API int maLogCount(MaServer *server);
QX_SERVER_API const MaLogRecord *maLogAt(MaServer *server, int index);
/* The failed line, or none when the parse succeeded. */
QX_SERVER_API const MaFailure *maGetFailure(MaServer *server);

/* A path a module asked about, or a folder that a module had made. */
typedef struct MaPathRecord {
    const char *path;
    MaSource source;      /* the line that asked first, or that made it */
} MaPathRecord;

/* The paths that modules asked about (mprPathExists), each once. */
QX_SERVER_API int maProbedCount(MaServer *server);
QX_SERVER_API const MaPathRecord *maProbedAt(MaServer *server, int index);
/* The folders that mprMakeDir created, parents first. */
QX_SERVER_API int maMadeDirCount(MaServer *server);
QX_SERVER_API const MaPathRecord *maMadeDirAt(MaServer *server, int index);
/* Lines of directives that neither the server nor a module defines and that
 * are not close to a defined name: recorded as not interpreted, and counted
 * once per line of the file. */
QX_SERVER_API int maUncheckedCount(MaServer *server);

#ifdef __cplusplus
}
#endif

#endif /* QXSERVER_CONFIG_H */
