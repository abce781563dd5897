// How qxini's standard output carries bytes: by default as the C runtime
// writes text (on Windows every LF becomes CR LF), or byte for byte, as a
// diff that carries each line's own line break needs.
#ifndef QXINI_TOOL_OUTPUT_MODE_H
#define QXINI_TOOL_OUTPUT_MODE_H

namespace qxini_tool {

// Makes the standard output pass every byte as it is from now on (nothing to
// do where the C runtime never changes line breaks).
void useByteForByteOutput();

}  // namespace qxini_tool

#endif
