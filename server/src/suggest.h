/*
 * Names close to a directive name that nothing defines: the same name in
 * other letter case, or one within a small number of edits, for the parser's
 * "did you mean" messages.
 */
#ifndef QXSERVER_SUGGEST_H
#define QXSERVER_SUGGEST_H

#include <string>
#include <string_view>

#include "qxserver/runtime.h"

namespace qx {

// The defined directive of the same kind (plain, "<" opening, "</" closing)
// closest to key: equal but for letter case, or at most one edit away (two
// for names of six letters or more). "" when none is.
std::string closestDirective(MprHash *directives, std::string_view key);

// True when key, after its "<" or "</", begins with prefix in any letter case.
bool hasDirectivePrefix(std::string_view key, std::string_view prefix);

}  // namespace qx

#endif
