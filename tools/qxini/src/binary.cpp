// The binary-file test of the editing commands: a NUL byte, or many control
// bytes near the beginning, which INI text written by people never has.
#include "binary.h"

#include <algorithm>
#include <fstream>
#include <vector>

namespace qxini_tool {
namespace {

bool oddControl(unsigned char byte) {
    if (byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r') return false;
    return byte < 0x20 || byte == 0x7F;
}

std::string nulReason(std::size_t offset) { return "it holds a NUL byte at offset " + std::to_string(offset); }

// The verdict on the control bytes of a file's first bytes.
std::string controlReason(const std::string &head) {
    const std::size_t examined = std::min(head.size(), binaryProbeBytes);
    const auto controls =
        static_cast<std::size_t>(std::count_if(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(examined),
                                               [](char c) { return oddControl(static_cast<unsigned char>(c)); }));
    if (controls * 10 > examined)
        return std::to_string(controls) + " of its first " + std::to_string(examined) +
               " bytes are control characters other than tab, line feed, form feed and carriage return";
    return {};
}

}  // namespace

std::string fileBinaryReason(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::string head;
    std::vector<char> block(64 * 1024);
    std::size_t offset = 0;
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const auto n = static_cast<std::size_t>(in.gcount());
        if (n == 0) break;
        const auto nul = std::find(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n), '\0');
        if (nul != block.begin() + static_cast<std::ptrdiff_t>(n))
            return nulReason(offset + static_cast<std::size_t>(nul - block.begin()));
        if (head.size() < binaryProbeBytes) head.append(block.data(), std::min(n, binaryProbeBytes - head.size()));
        offset += n;
    }
    return controlReason(head);
}

}  // namespace qxini_tool
