/*
 * The server stand-in's portable runtime: collected memory, hashes, lists,
 * strings, paths, file positions and logging. Everything a module keeps lives
 * in collected memory: a block survives a collection only when it is reached
 * by marking from the server object or an explicit root.
 */
#ifndef QXSERVER_RUNTIME_H
#define QXSERVER_RUNTIME_H

#include <stddef.h>
#include <stdint.h>

#include "qxserver/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Collected memory -------------------------------------------------- */

/* mprAllocMem flags. */
#define MPR_ALLOC_MANAGER 0x1 /* room for a manager, set with mprSetManager */
#define MPR_ALLOC_ZERO 0x2    /* zero-filled */

/* Manager flags: the collector asks a block to mark what it refers to, and
 * tells it when it is about to be freed. */
#define MPR_MANAGE_FREE 0x1
#define MPR_MANAGE_MARK 0x2

typedef void (*MprManager)(void *block, int flags);

/* A new collected block, or none when memory runs out (or the fault hook fires).
 * Without MPR_ALLOC_ZERO the block holds a fill pattern, not zeros. */
QX_SERVER_API void *mprAllocMem(size_t size, int flags);
/* Installs the block's manager; returns the block. A block allocated without
 * MPR_ALLOC_MANAGER takes none: the call logs an error and returns none. */
QX_SERVER_API void *mprSetManager(void *block, MprManager manager);
/* Marks a collected block as reachable (none and non-collected pointers are ignored). */
QX_SERVER_API void mprMarkBlock(const void *block);

/* Explicit roots, marked at every collection in addition to the server object. */
QX_SERVER_API void mprAddRoot(const void *block);
QX_SERVER_API void mprRemoveRoot(const void *block);
/* Runs a full collection now. Called from inside a directive handler it does
 * nothing, since what the handler just made is not reachable yet. */
QX_SERVER_API void mprCollect(void);
/* Number of collected blocks alive. */
QX_SERVER_API int64_t mprGetBlockCount(void);
/* Test hook: the Nth collected allocation from now fails (1 = the next one);
 * 0 switches the hook off. */
QX_SERVER_API void mprSetAllocFault(int64_t nth);

/* ---- Hashes ------------------------------------------------------------ */

/* Hash flags. By default keys are copied into collected strings and values are
 * collected blocks that the hash marks. */
#define MPR_HASH_STATIC_VALUES 0x10 /* values are not collected blocks: never marked */
#define MPR_HASH_STATIC_KEYS 0x40   /* keys are kept as given, not copied, not marked */

typedef struct MprHash MprHash;

/* An entry of a hash; mprAddKey returns it. */
typedef struct MprKey {
    const char *key;
    void *data;
} MprKey;

/* size is a hint (-1: default). None when out of memory. */
QX_SERVER_API MprHash *mprCreateHash(int size, int flags);
/* A shallow copy: the same keys with the same values. None when out of memory. */
QX_SERVER_API MprHash *mprCloneHash(MprHash *hash);
/* Adds or replaces; none when out of memory. data may be none. */
QX_SERVER_API MprKey *mprAddKey(MprHash *hash, const char *key, const void *data);
/* The value, or none when the key is absent or stored with no value. */
QX_SERVER_API void *mprLookupKey(MprHash *hash, const char *key);
QX_SERVER_API int mprGetHashLength(MprHash *hash);
/* Walks entries in insertion order: pass none to get the first. */
QX_SERVER_API MprKey *mprGetNextKey(MprHash *hash, MprKey *last);

/* ---- Lists ------------------------------------------------------------- */

/* List flags. By default items are collected blocks that the list marks. */
#define MPR_LIST_STATIC_VALUES 0x10

typedef struct MprList MprList;

QX_SERVER_API MprList *mprCreateList(int size, int flags);
/* Appends; the item's index, or a negative number when out of memory. */
QX_SERVER_API int mprAddItem(MprList *list, const void *item);
/* The item at *next, advancing *next; none past the end. Start with *next = 0. */
QX_SERVER_API void *mprGetNextItem(MprList *list, int *next);
/* Removes and returns the last item; none when empty. */
QX_SERVER_API void *mprPopItem(MprList *list);
QX_SERVER_API int mprGetListLength(MprList *list);

/* ---- Strings (all results are collected; none when out of memory) ------ */

QX_SERVER_API char *sclone(const char *text); /* none gives "" */
QX_SERVER_API char *sfmt(const char *format, ...);
QX_SERVER_API char *sjoin(const char *first, const char *second);
/* Replaces every ${NAME} whose NAME is a key of vars by that key's value
 * (empty when stored with no value); other text, unknown names included,
 * stays as written. */
QX_SERVER_API char *stemplate(const char *text, MprHash *vars);
QX_SERVER_API char *itos(int64_t value);
QX_SERVER_API size_t slen(const char *text);            /* none gives 0 */
QX_SERVER_API int smatch(const char *a, const char *b); /* 1 when equal (none equals none) */

/* ---- Paths ------------------------------------------------------------- */

/* Access modes for mprPathExists. */
#define MPR_PATH_EXISTS 0
#define MPR_PATH_READABLE 4

/* path when it is absolute, else base joined with path. */
QX_SERVER_API char *mprJoinPath(const char *base, const char *path);
QX_SERVER_API char *mprGetPathDir(const char *path);  /* "." for a bare name */
QX_SERVER_API char *mprGetPathBase(const char *path); /* last component */
QX_SERVER_API char *mprGetCurrentPath(void);
/* The folder of the running executable; none when the platform cannot tell. */
QX_SERVER_API char *mprGetAppDir(void);
QX_SERVER_API int mprPathExists(const char *path, int accessMode); /* 1 or 0 */
/* 0, or a negative number; makeMissing creates missing parents too.
 * owner and group -1 keep the defaults. */
QX_SERVER_API int mprMakeDir(const char *path, int permissions, int owner, int group, int makeMissing);

/* ---- Files ------------------------------------------------------------- */

typedef struct MprFile MprFile;

#define MPR_SEEK_SET 0
#define MPR_SEEK_CUR 1

/* Moves or reads the logical read position (the start of the next line the
 * parser will read). The new position, or a negative number on failure. */
QX_SERVER_API int64_t mprSeekFile(MprFile *file, int whence, int64_t offset);

/* ---- Logging ----------------------------------------------------------- */

/* printf-style. Each message is recorded with the configuration line being
 * parsed when it was logged. Traces (mprLog) carry their level. */
QX_SERVER_API void mprError(const char *format, ...);
QX_SERVER_API void mprWarn(const char *format, ...);
QX_SERVER_API void mprLog(int level, const char *format, ...);

#ifdef __cplusplus
}
#endif

#endif /* QXSERVER_RUNTIME_H */
