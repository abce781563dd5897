/*
 * Calling the server's own directives as if their lines stood in the
 * configuration file, and the two module directives built on that.
 */
#ifndef QXCONF_SERVER_CALLS_H
#define QXCONF_SERVER_CALLS_H

#include "records.h"

// Calls the server directive name on *state and moves *state to the state the server
// now parses in. The handler's result, or confErrBadArgument when the directive is
// not defined.
int callServerDirective(MaState **state, const char *name, const char *value);
int callVirtualHost(MaState **state, const char *endpoint);

int listenDirective(MaState *state, const char *key, const char *value);
int configureSslCertsDirective(MaState *state, const char *key, const char *value);

#endif
