// The binary-file test of the editing commands: a NUL byte, or many control
// bytes near the beginning, which INI text written by people never has.
#include "binary.h"

#include <algorithm>

namespace qxini_tool {
namespace {

bool oddControl(unsigned char byte) {
    if (byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r') return false;
    return byte < 0x20 || byte == 0x7F;
}

}  // namespace

std::string binaryReason(const std::string &bytes) {
    if (const std::size_t nul = bytes.find('\0'); nul != std::string::npos)
        return "it holds a NUL byte at offset " + std::to_string(nul);
    const std::size_t examined = std::min(bytes.size(), binaryProbeBytes);
    const auto controls =
        static_cast<std::size_t>(std::count_if(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(examined),
                                               [](char c) { return oddControl(static_cast<unsigned char>(c)); }));
    if (controls * 10 > examined)
        return std::to_string(controls) + " of its first " + std::to_string(examined) +
               " bytes are control characters other than tab, line feed, form feed and carriage return";
    return {};
}

}  // namespace qxini_tool
