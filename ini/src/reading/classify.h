// Classifying one line without copying it: the parts of the line that the
// reader stores, as views into the line itself.
#ifndef QXINI_CLASSIFY_H
#define QXINI_CLASSIFY_H

#include <string_view>

namespace qxini {

struct LineParts {
    int kind;                // INI_LINE_*
    std::string_view name;   // of a section header
    std::string_view key;    // of a key line
    std::string_view value;  // of a key line; empty for INI_LINE_EMPTY_VALUE
};

// hashComments (INI_PARSE_HASH_COMMENTS) makes a line beginning with "#" a
// comment too.
LineParts classifyLine(bool colonMode, std::string_view line, bool hashComments = false);

}  // namespace qxini

#endif
