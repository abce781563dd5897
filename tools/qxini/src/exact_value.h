// Whether the value given to set can be stored and read back exactly as
// given: no line can carry a line break, and the document trims values.
#ifndef QXINI_TOOL_EXACT_VALUE_H
#define QXINI_TOOL_EXACT_VALUE_H

#include <string>

namespace qxini_tool {

// Why value cannot be stored exactly (a CR or LF, or a blank at either end,
// named with its offset), or empty when it can. Quotes and empty values need
// no check: the writer quotes them so that they read back as they are.
std::string inexactValue(const std::string &value);

}  // namespace qxini_tool

#endif
