// The fixed texts of the INI format that the reader, the writer and the
// layout-keeping save must agree on: the continuation marker and the room it
// takes, the separators, the section of keys before any header, and the
// byte-order marks. Each is defined here once.
#ifndef QXINI_FORMAT_H
#define QXINI_FORMAT_H

#include <cstddef>
#include <string_view>

#include "qxini/ini.h"

namespace qxini {

// What stands between the base key and the part number of a continuation
// key ("Desc Line0002").
constexpr std::string_view continuationMarker = INI_CONTINUATION_MARKER;
// Part numbers are written with at least this many digits (0001).
constexpr std::size_t partNumberDigits = 4;

// Between key and value, with INI_WRITE_SPACED and without it.
constexpr std::string_view spacedSeparator = " = ";
constexpr std::string_view plainSeparator = "=";

// What a continuation line adds to its key when the writer reckons the room
// for a part: the marker, four digits and " = ", whichever separator is used.
constexpr std::size_t continuationOverhead = continuationMarker.size() + partNumberDigits + spacedSeparator.size();

// The section that holds the keys read before any header (colon mode); the
// writer gives it no header line.
constexpr std::string_view noHeaderSectionName = INI_NO_HEADER_SECTION;

// Whether section is that section: so named and not read from a header line
// (a header "[(null)]" makes an ordinary section of that name).
inline bool isNoHeaderSection(const IniSection *section) {
    return section->name != nullptr && section->name == noHeaderSectionName && section->line < 0;
}

// Written first with INI_WRITE_BOM; skipped when a file begins with it. Its
// data() ends in a NUL, as the literal does.
constexpr std::string_view utf8ByteOrderMark = INI_UTF8_BOM;

// Whether text begins with a UTF-16 or UTF-32 byte-order mark, which makes
// the reader refuse the file (the UTF-32 little-endian mark FF FE 00 00 begins
// with the UTF-16 one).
constexpr bool beginsWithWideMark(std::string_view text) {
    using std::string_view_literals::operator""sv;
    return text.starts_with("\xFF\xFE"sv) || text.starts_with("\xFE\xFF"sv) || text.starts_with("\0\0\xFE\xFF"sv);
}

}  // namespace qxini

#endif
