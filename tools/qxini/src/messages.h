// How the sub-commands report: errors and notes on stderr as "qxini: ...",
// or with --json an error as the one document on stdout; and the load that
// reports its own failure.
#ifndef QXINI_TOOL_MESSAGES_H
#define QXINI_TOOL_MESSAGES_H

#include <string>

#include "commands.h"

namespace qxini_tool {

// Prints an error as text on stderr, or with --json as the document's
// "error"; returns status. An absent key (exitAbsent) is no "error: ".
int fail(const Request &request, const std::string &message, int status = exitError);

// "qxini: note: MESSAGE" on stderr: what a command did beyond its output.
void note(const std::string &message);

// Loads the file with the reader's settings; false after reporting why it
// could not be, with status the exit status.
bool load(const Request &request, Document &out, int &status);

// "key "KEY" of section "SECTION" in FILE".
std::string place(const Request &request);

}  // namespace qxini_tool

#endif
