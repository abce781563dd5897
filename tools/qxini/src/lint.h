// qxini lint: what in a file the reader ignores or reads otherwise than its
// writer may have meant, each finding with its line; with a defaults file,
// host keys that the defaults do not know.
#ifndef QXINI_TOOL_LINT_H
#define QXINI_TOOL_LINT_H

#include <string>
#include <vector>

#include "files.h"

namespace qxini_tool {

struct Finding {
    int line;
    std::string kind;  // "ignored-line", "repeated-section", "repeated-key", "split-key", "unknown-host-key"
    std::string message;
};

// The findings in line order. 0, or the library's code when a file cannot be
// read (*error then says which and why).
int lintFile(const std::string &path, const std::string &defaultsPath, const ReaderSettings &settings,
             std::vector<Finding> &out, std::string &error);

}  // namespace qxini_tool

#endif
