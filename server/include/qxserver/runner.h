/*
 * Running the server stand-in: creating a server, parsing a configuration, and
 * what the parse amounted to (the effective configuration, the log, the failed
 * line). For the qxconf command and the tests; modules never include it.
 */
#ifndef QXSERVER_RUNNER_H
#define QXSERVER_RUNNER_H

#include <stdint.h>

#include "qxserver/check_only.h"
#include "qxserver/config.h"
#include "qxserver/export.h"
#include "qxserver/host_report.h"

#ifdef __cplusplus
extern "C" {
#endif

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
/* In a check (maSetCheckOnly): called as soon as a module has written a file
 * in place of target, with the file it wrote (as maSavedInstead then gives
 * it) and the keys the module says it added (-1 when it does not say), so
 * that a caller can read it while the parse goes on. */
QX_SERVER_API void maSetSavedProbe(MaServer *server, MaSavedProbe probe, void *context);
/* Traces (mprLog) of a level above level are not recorded in the server's
 * log (maLogAt) from now on; by default every trace is. Errors, warnings and
 * notes are always recorded. */
QX_SERVER_API void maSetTraceLevel(MaServer *server, int level);
/* Tells the server that directive names beginning with prefix (after a
 * block's "<" or "</", in any letter case) belong to a module, and the line
 * that loads it, such as "LoadModule NAME PATH" (none when not known). A line
 * of such a name that no loaded module defines then fails with MA_ERR_UNKNOWN,
 * with a note that names loadLine while no module of the prefix is loaded;
 * the message of a LoadModule line without a PATH gives the first loadLine
 * told as its example. Untold, such names are unknown directives like any
 * other. 0; MA_ERR_BAD_ARGS for an empty prefix or one that begins with "<";
 * MA_ERR_MEMORY. */
QX_SERVER_API int maAddModuleHint(MaServer *server, const char *prefix, const char *loadLine);
/* Makes the parses of this server checks: nothing is written or created on
 * disk. Modules write what a server start would write into folder (which the
 * caller makes and removes) and say so (maSavedInstead); mprMakeDir creates
 * nothing and records what it would have created (maMadeDirAt). 0, or
 * MA_ERR_MEMORY. */
QX_SERVER_API int maSetCheckOnly(MaServer *server, const char *folder);
/* In a check: the file that a module wrote instead of target, or none when it
 * would not have written target. The text is collected; copy it. */
QX_SERVER_API const char *maSavedInstead(MaServer *server, const char *target);
/* Parses a configuration file. 0 when every line succeeded; otherwise the
 * failing line's negative result (see maGetFailure), or MA_ERR_CANT_READ when
 * the file cannot be read (see maConfigUnreadable). */
QX_SERVER_API int maParseConfig(MaServer *server, const char *path);
/* 1 when the last parse stopped because the configuration file itself could not
 * be opened or read on; 0 otherwise, also when a directive returned MA_ERR_CANT_READ. */
QX_SERVER_API int maConfigUnreadable(MaServer *server);

/* A short reason for one of the MA_ERR_ codes of config.h; a fixed text for any
 * other number. The text is static. */
QX_SERVER_API const char *maErrorText(int code);

/* Longer lines fail with MA_ERR_BAD_SYNTAX. */
#define MA_MAX_LINE_LENGTH 65536

/* Where something in the effective configuration came from. A host loop
 * makes the parser read the lines of its body once per host: such a line
 * carries the pass that read it. */
typedef struct MaSource {
    const char *file; /* none for the server's own defaults */
    int line;         /* the line of the file, counted from 1 */
    const char *via;  /* the module directive that called it, or none */
    int pass;         /* 0 for a line read once; else 1, 2, ... for the pass that read it */
    int passes;       /* the number of passes of that stretch; 0 when the parse stopped inside it */
} MaSource;

/* A directive as a host or the server level received it. */
typedef struct MaApplied {
    const char *name;
    const char *value; /* exactly as the handler received it (none for none) */
    int interpreted;   /* 0: an unknown directive, recorded but not acted upon */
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
    MaSource source; /* the <VirtualHost line */
    int directiveCount;
    const MaApplied *directives; /* in the order applied */
} MaHostRecord;

#define MA_LOG_ERROR 0
#define MA_LOG_WARNING 1
#define MA_LOG_TRACE 2
#define MA_LOG_NOTE 3 /* the server's note on the record before it: a cause, what to do */

typedef struct MaLogRecord {
    int kind;  /* MA_LOG_ERROR, MA_LOG_WARNING, MA_LOG_TRACE or MA_LOG_NOTE */
    int level; /* the trace level; 0 for errors and warnings */
    const char *message;
    MaSource source; /* the line being parsed when it was logged */
} MaLogRecord;

typedef struct MaFailure {
    const char *directive;
    const char *value;
    int result;
    MaSource source;
    int firstLog; /* the first log record made while the failed line was handled
                     (maLogCount when it made none): those records belong to it */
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
    MaSource source; /* the line that asked first, or that made it */
} MaPathRecord;

/* The paths that modules asked about (mprPathExists), each once. */
QX_SERVER_API int maProbedCount(MaServer *server);
QX_SERVER_API const MaPathRecord *maProbedAt(MaServer *server, int index);
/* The folders that mprMakeDir created (in a check: would have created), parents first. */
QX_SERVER_API int maMadeDirCount(MaServer *server);
QX_SERVER_API const MaPathRecord *maMadeDirAt(MaServer *server, int index);
/* A host that a module listed from its INI file (host_report.h), with the
 * configuration line that loaded it. */
typedef struct MaListedHostRecord {
    MaListedHost host;
    MaSource source;
} MaListedHostRecord;
/* The hosts that modules listed, in the order listed. */
QX_SERVER_API int maListedHostCount(MaServer *server);
QX_SERVER_API const MaListedHostRecord *maListedHostAt(MaServer *server, int index);
/* Lines of directives that neither the server nor a module defines and that
 * are not close to a defined name: recorded as not interpreted, and counted
 * once per line of the file. */
QX_SERVER_API int maUncheckedCount(MaServer *server);

#ifdef __cplusplus
}
#endif

#endif /* QXSERVER_RUNNER_H */
