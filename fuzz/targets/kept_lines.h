// What a layout-keeping save of an edited document must keep of the file it
// edits: the lines of the original text that belong to no edited key and no
// removed section, which must all stand, in order, among the saved lines.
#ifndef QXFUZZ_KEPT_LINES_H
#define QXFUZZ_KEPT_LINES_H

#include <string>
#include <string_view>
#include <vector>

#include "edit_script.h"
#include "qxini/ini.h"

namespace qxfuzz {

// The lines of text as the library's line reader splits them (at CR, LF or
// NUL, two different ones in a row being one break), without their breaks; a
// leading UTF-8 byte-order mark is not part of the first line.
std::vector<std::string> readerLines(std::string_view text);

// The lines of original that the save must keep, in their order. file gives
// the reading options (parseFlags, caseSensitive); applied are the edits that
// reported a change.
std::vector<std::string> linesToKeep(const IniFile *file, std::string_view original, const std::vector<Edit> &applied);

// The position in kept of the first line that does not follow, in order, in
// saved; -1 when all of them do.
long firstLineMissing(const std::vector<std::string> &kept, const std::vector<std::string> &saved);

}  // namespace qxfuzz

#endif
