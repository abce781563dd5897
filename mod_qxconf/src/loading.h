/*
 * The directives that bring the configuration INI into the server's state:
 * QX.Conf.DefaultsStore and QX.Conf.LoadINI.
 */
#ifndef QXCONF_LOADING_H
#define QXCONF_LOADING_H

#include "records.h"

int defaultsStoreDirective(MaState *state, const char *key, const char *value);
int loadIniDirective(MaState *state, const char *key, const char *value);

#endif
