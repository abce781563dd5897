// Whether a file that set, del or fmt would rewrite looks like anything but
// INI text, so that a mistyped path does not turn an image or a UTF-16 file
// without its mark into "INI text".
#ifndef QXINI_TOOL_BINARY_H
#define QXINI_TOOL_BINARY_H

#include <string>

namespace qxini_tool {

// The bytes examined for control characters: the beginning of the file.
inline constexpr std::size_t binaryProbeBytes = 8192;

// Why the file at path looks binary ("it holds a NUL byte at offset 12",
// ...), or empty when it looks like text or cannot be read (the load that
// follows says why): binary is a NUL byte anywhere, or control bytes other
// than tab, LF, FF and CR (DEL included) making up more than a tenth of the
// first binaryProbeBytes bytes. The file is read in blocks, so that a large
// one costs no copy of itself.
std::string fileBinaryReason(const std::string &path);

}  // namespace qxini_tool

#endif
