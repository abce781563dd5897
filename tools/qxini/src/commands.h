// The sub-commands of qxini, each given its parsed command line; each prints
// its result and returns the exit status (0 done, 1 absent or findings, 2 an
// error: a file that cannot be read or written, an invalid value, a value that
// would not read back as given, a file that looks binary).
#ifndef QXINI_TOOL_COMMANDS_H
#define QXINI_TOOL_COMMANDS_H

#include <string>

#include "files.h"

namespace qxini_tool {

inline constexpr int exitOk = 0;
inline constexpr int exitAbsent = 1;
inline constexpr int exitError = 2;

// text is the value as stored (escapes as written), decodedText as the
// module reads it.
enum class ValueType { text, decodedText, boolean, unsignedNumber };

struct Request {
    ReaderSettings reader;
    std::string file;
    std::string section;
    std::string key;  // empty for del of a section and list of sections
    std::string value;
    std::string defaults;
    ValueType type = ValueType::text;
    bool hasSection = false;
    bool hasKey = false;
    bool json = false;
    bool dryRun = false;
    bool rewrite = false;  // set, del: save without keeping the layout
    bool force = false;    // set, del, fmt: edit a file that looks binary too
};

int getCommand(const Request &request);
int setCommand(const Request &request);
int delCommand(const Request &request);
int listCommand(const Request &request);
int lintCommand(const Request &request);
int fmtCommand(const Request &request);

}  // namespace qxini_tool

#endif
