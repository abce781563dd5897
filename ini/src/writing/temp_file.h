// Names of the temporary file of a safe save, computed from the target path as
// plain text, with "\" and "/" both taken as separators and a leading drive
// letter kept, on every platform; and the creation of that file.
#ifndef QXINI_TEMP_FILE_H
#define QXINI_TEMP_FILE_H

#include <cstddef>
#include <cstdio>
#include <string_view>

#include "platform/file.h"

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

// iniOpenTempFile for a target (and so its temporary names) in the given form;
// arguments are not none, temp has INI_TEMP_PATH_SIZE bytes.
int openTempFile(const char *target, bool unique, char *temp, std::FILE **stream, platform::PathForm form);

}  // namespace qxini

#endif
