// The one way qxini prints a JSON document: texts that are not UTF-8 (values,
// names, paths, messages holding them) are shown readably and given exactly,
// so that no byte of an INI file can make the output fail.
#ifndef QXINI_TOOL_JSON_OUTPUT_H
#define QXINI_TOOL_JSON_OUTPUT_H

#include <ostream>

#include <nlohmann/json.hpp>

namespace qxini_tool {

// Every string of document (an object) that is not valid UTF-8 has each byte
// that is not part of a valid sequence replaced by U+FFFD, and the object
// "not_utf8" added to the document maps the JSON Pointer of each such string
// to its exact bytes, two lower-case hexadecimal digits each. Then the
// document is printed, indented, with a line break.
void printJson(std::ostream &out, nlohmann::json document);

}  // namespace qxini_tool

#endif
