// The unified diff that --dry-run prints: what a command would change in a
// file, line by line, with three lines of context.
#ifndef QXINI_TOOL_DIFF_H
#define QXINI_TOOL_DIFF_H

#include <ostream>
#include <string>

namespace qxini_tool {

// Prints nothing when the texts are equal. Lines are compared with their
// line breaks, so a line whose break alone changes shows as changed.
void printDiff(std::ostream &out, const std::string &name, const std::string &before, const std::string &after);

}  // namespace qxini_tool

#endif
