// The file of the edit row: a large configuration as a program maintains it
// (a comment above each header, a blank line after each section) and the one
// value that every editor sets in a section near its middle.
#ifndef QXINI_COMPARE_EDIT_FILE_H
#define QXINI_COMPARE_EDIT_FILE_H

#include <cstdint>
#include <string>

namespace compare {

struct EditFile {
    std::string path;
    int sections = 0;
    int keysPerSection = 0;
    std::uintmax_t bytes = 0;
    // The edit: the section and key as the file spells them, the value
    // there before and the one every editor sets.
    std::string section, key, oldValue, newValue;
    // Where the edited line starts in the file and its length, line break
    // included: every other byte must come through a layout-keeping edit.
    std::uintmax_t lineStart = 0, lineLength = 0;
};

// Writes dir/edit.ini: sections of keys whose names are letters and digits
// (so that git config takes them) and values of 20 to 60 bytes; fills in
// *file. False when the file cannot be written.
bool generateEditFile(const std::string &dir, int sections, EditFile *file);

}  // namespace compare

#endif
