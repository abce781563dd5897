// qxini lint: what in a file the reader ignores or reads otherwise than its
// writer may have meant, each finding with its line; with a defaults file,
// host keys that the defaults do not know. The same reading counts what a
// save written anew drops.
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

// What a load and a save written anew lose of a file: its comment lines, the
// lines the reader ignores, the earlier values of repeated keys, the repeated
// section headers (their keys are merged into the first) and, unless colon
// mode keeps them, the keys before the first section header.
struct Drops {
    int comments = 0;
    int ignoredLines = 0;
    int repeatedKeys = 0;
    int repeatedSections = 0;
    int keysBeforeSections = 0;
};

// The findings in line order. 0, or the library's code when a file cannot be
// read (*error then says which and why).
int lintFile(const std::string &path, const std::string &defaultsPath, const ReaderSettings &settings,
             std::vector<Finding> &out, std::string &error);

// Counts what a rewrite of path drops, reading its lines as lint does. 0, or
// the library's code when it cannot be read (*error then says why).
int countDrops(const std::string &path, const ReaderSettings &settings, Drops &out, std::string &error);

}  // namespace qxini_tool

#endif
