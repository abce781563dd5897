// The unified diff that --dry-run prints: what a command would change in a
// file, line by line, with three lines of context.
#ifndef QXINI_TOOL_DIFF_H
#define QXINI_TOOL_DIFF_H

#include <ostream>
#include <string>

namespace qxini_tool {

// Prints nothing when the texts are equal. Lines end at LF, as patch takes
// them, and are compared and printed with every byte, CR included, so a line
// whose break alone changes shows as changed and a last line without a break
// is marked "\ No newline at end of file".
void printDiff(std::ostream &out, const std::string &name, const std::string &before, const std::string &after);

}  // namespace qxini_tool

#endif
