/*
 * The server stand-in's HTTP side as modules see it: the HTTP service, stages
 * with one data slot, routes and the hosts that own them.
 */
#ifndef QXSERVER_HTTP_H
#define QXSERVER_HTTP_H

#include "qxserver/export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Http Http;
typedef struct MprModule MprModule;

/* A virtual host. Collected; owned by the server. */
typedef struct HttpHost {
    char *name; /* the endpoint text it was opened with */
    char *home; /* starts as the configuration file's directory */
} HttpHost;

/* A route: the server level has one without a host; each host block its own. */
typedef struct HttpRoute {
    HttpHost *host; /* none for the server's own route */
} HttpRoute;

/* Stage flag used by configuration-only modules. */
#define HTTP_STAGE_MODULE 0x8000

typedef struct HttpStage {
    char *name;
    int flags;
    void *stageData; /* the one data slot; marked as a collected block */
} HttpStage;

/* A module as the server loaded it. */
struct MprModule {
    char *name; /* the NAME of "LoadModule NAME PATH" */
    char *path; /* the file that was loaded */
};

/* Entry of a module: "ma" + NAME with its first letter in upper case + "Init". */
typedef int (*MprModuleEntry)(Http *http, MprModule *module);

/* Registers a stage; none when out of memory. */
QX_SERVER_API HttpStage *httpCreateStage(Http *http, const char *name, int flags, MprModule *module);
/* The stage of that name, or none. */
QX_SERVER_API HttpStage *httpLookupStage(Http *http, const char *name);
/* The server object (an MaServer) that owns the HTTP service. */
QX_SERVER_API void *httpGetContext(Http *http);

#ifdef __cplusplus
}
#endif

#endif /* QXSERVER_HTTP_H */
