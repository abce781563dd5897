/*
 * Conditional blocks (QX.Conf.IfCurrentHost, QX.Conf.IfAnyHost) and the host
 * loop (QX.Conf.EachVirtualHost), riding on the server's stack of states.
 */
#ifndef QXCONF_BLOCKS_H
#define QXCONF_BLOCKS_H

#include "records.h"

// 1 when the token is True in the current host's section ("Server" outside a loop).
int currentHostCondition(MaState *state, const char *token);
// 1 when the token is True in "Server" or in the section of any host left in the list.
int anyHostCondition(MaState *state, const char *token);

int ifCurrentHostDirective(MaState *state, const char *key, const char *value);
int ifAnyHostDirective(MaState *state, const char *key, const char *value);
int endIfDirective(MaState *state, const char *key, const char *value);
int eachVirtualHostDirective(MaState *state, const char *key, const char *value);
int endEachVirtualHostDirective(MaState *state, const char *key, const char *value);

void manageEachHostState(void *block, int flags);

#endif
