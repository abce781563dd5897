/*
 * Conditional blocks (QX.Conf.IfCurrentHost, QX.Conf.IfAnyHost) and the host
 * loop (QX.Conf.EachVirtualHost), riding on the server's stack of states.
 */
#ifndef QXCONF_BLOCKS_H
#define QXCONF_BLOCKS_H

#include "records.h"

int ifCurrentHostDirective(MaState *state, const char *key, const char *value);
int ifAnyHostDirective(MaState *state, const char *key, const char *value);
int endIfDirective(MaState *state, const char *key, const char *value);
int eachVirtualHostDirective(MaState *state, const char *key, const char *value);
int endEachVirtualHostDirective(MaState *state, const char *key, const char *value);

#endif
