// The two ways a value given on the command line would not come back from
// the file: a line break that no line carries (the save refuses it), and the
// blanks around it that iniSetValue trims.
#include "exact_value.h"

namespace qxini_tool {
namespace {

// The blanks, other than line breaks, that the library trims around values.
const char *blankName(char c) {
    switch (c) {
    case ' ': return "a space (byte 0x20)";
    case '\t': return "a tab (byte 0x09)";
    case '\v': return "a vertical tab (byte 0x0B)";
    case '\f': return "a form feed (byte 0x0C)";
    default: return nullptr;
    }
}

}  // namespace

std::string inexactValue(const std::string &value) {
    if (const std::size_t at = value.find_first_of("\r\n"); at != std::string::npos)
        return std::string("the value holds ") +
               (value[at] == '\r' ? "a carriage return (CR, byte 0x0D)" : "a line feed (LF, byte 0x0A)") +
               " at offset " + std::to_string(at) + ", and no line of an INI file can carry it";
    if (value.empty()) return {};
    if (const char *blank = blankName(value.front()))
        return std::string("the value begins with ") + blank + ", which is trimmed from every value";
    if (const char *blank = blankName(value.back()))
        return std::string("the value ends with ") + blank + ", which is trimmed from every value";
    return {};
}

}  // namespace qxini_tool
