/*
 * Warnings for what a directive's line holds beyond what the directive takes,
 * and for block lines that close another kind of block than the one open.
 */
#ifndef QXCONF_ARGUMENTS_H
#define QXCONF_ARGUMENTS_H

#include "records.h"

// Warns that name takes no argument when value holds one. name as written, with "<" and ">".
void warnIgnoredArgument(const char *name, const char *value);

// Remembers on a state, in its table (getStateAttributes), that one of the module's block
// directives pushed it, at the line the state holds. Nothing is logged when it cannot be
// stored (or the table could not be had); only the warnings below go.
void markBlockOpening(MprHash *table, MaState *state, const char *directive);

// Warns when the state that the closing directive (named with "</") is about to pop was
// not pushed by expected (named with "<"); table is the state's. hostBlock: the loop's
// closing directive, which finds the host's block of the server inside its own.
void warnOtherBlockClosed(MprHash *table, MaState *state, const char *closing, const char *expected, bool hostBlock);

#endif
