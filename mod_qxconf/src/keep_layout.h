/*
 * QX.Conf.KeepLayout On|Off: whether QX.Conf.LoadINI's write-back edits the
 * INI file's own lines (keeping its comments) instead of writing it anew.
 */
#ifndef QXCONF_KEEP_LAYOUT_H
#define QXCONF_KEEP_LAYOUT_H

#include "state_view.h"

// Stores the choice on the state, where later loads in it and in the blocks
// inside it find it. confOk, confErrBadArgument (neither On nor Off, logged) or
// confErrMemory.
int keepLayoutDirective(MaState *state, const char *key, const char *value);

// INI_WRITE_KEEP_LAYOUT when the state asks for it, else 0 (the default).
uint32_t keepLayoutWriteFlag(const ConfStateView &view);

#endif
