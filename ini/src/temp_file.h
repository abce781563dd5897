// Names of the temporary file of a safe save, computed from the target path as
// plain text, with "\" and "/" both taken as separators and a leading drive
// letter kept, on every platform.
#ifndef QXINI_TEMP_FILE_H
#define QXINI_TEMP_FILE_H

#include <cstddef>
#include <string_view>

namespace qxini {

// Length of the drive and directory part of path (up to and including its last
// separator; just the drive, or 0, when it has none).
std::size_t directoryPartLength(std::string_view path);

// The numbered name: directory part, "ini$$", index, ".TMP". Writes at most
// size bytes into out; false when the name with its NUL does not fit.
bool numberedTempName(std::string_view target, int index, char *out, std::size_t size);

// The fixed name: the target with its extension replaced by "TMP", or with
// ".TMP" appended (see the rules in temp_file.cpp). False when it does not fit.
bool fixedTempName(std::string_view target, char *out, std::size_t size);

}  // namespace qxini

#endif
