/*
 * How a module tells a check of a configuration from a server start: only the
 * stand-in's runner registers the stage named here (maSetCheckOnly, runner.h).
 * A real server never has it, so a module that finds no such stage writes its
 * files as a server start does.
 */
#ifndef QXSERVER_CHECK_ONLY_H
#define QXSERVER_CHECK_ONLY_H

#include "qxserver/runtime.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The stage whose data slot holds the MaCheckOnly of a check. */
#define MA_CHECK_ONLY_STAGE "qxconf.checkOnly"

/* Told that a module wrote the file saved in place of target. keysAdded: the
 * keys the module added to what target held, or -1 when it does not tell (the
 * probe then finds them by reading both files). */
typedef void (*MaSavedProbe)(void *context, const char *target, const char *saved, int keysAdded);

/* A collected block, owned by the runner. A module that would write a file
 * writes it into folder instead, under a name of its own, adds the pair (the
 * path it would have written -> the path it wrote) to saved, and then tells
 * probe, when there is one, with probeContext. */
typedef struct MaCheckOnly {
    char *folder;
    MprHash *saved;
    MaSavedProbe probe;
    void *probeContext;
} MaCheckOnly;

#ifdef __cplusplus
}
#endif

#endif /* QXSERVER_CHECK_ONLY_H */
