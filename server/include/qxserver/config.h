/*
 * The server stand-in's configuration parser as a module sees it: the server
 * object, its directive table, the stack of configuration states, and the
 * results of the server's own directives. Running a parse and reading what it
 * amounted to is in qxserver/runner.h, which modules do not include.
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
    HttpRoute *route; /* route->host is the host block this state is in, or none */
    MprFile *file;    /* the open configuration file */
    char *key;        /* the directive being handled */
    char *filename;
    int lineNumber;
    int enabled;   /* 0: the parser skips ordinary lines of this state */
    MaState *prev; /* the parent state; none at the top */
    MaState *top;  /* the top state; top->current is the state being parsed in */
    MaState *current;
};

struct MaServer {
    MprHash *directives; /* directive name to MaDirective, stored as a pointer */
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

/* Results of the server's own directives and of the parser's checks. A module
 * directive may return any of these numbers too, so a parse's result alone does not
 * tell who failed: maGetFailure and maConfigUnreadable (runner.h) do. */
#define MA_ERR_CANT_READ (-2)  /* the configuration file cannot be read */
#define MA_ERR_BAD_SYNTAX (-3) /* unbalanced block, bad line, control bytes */
#define MA_ERR_CANT_LOAD (-4)  /* LoadModule: no such file, not a module, no entry */
#define MA_ERR_BAD_STATE (-5)  /* maParseConfig called while a parse runs */
#define MA_ERR_UNKNOWN (-6)    /* a directive of a module's prefix that no loaded module defines */
#define MA_ERR_BAD_ARGS (-8)   /* a directive's arguments are missing or malformed */
#define MA_ERR_MEMORY (-16)

#ifdef __cplusplus
}
#endif

#endif /* QXSERVER_CONFIG_H */
