// What a save with INI_WRITE_KEEP_LAYOUT writes: the target's own text,
// edited to read as the document, when the target exists and can be read.
#ifndef QXINI_LAYOUT_SAVE_H
#define QXINI_LAYOUT_SAVE_H

#include "layout.h"

namespace qxini {

struct LayoutText {
    bool use = false;  // false: write the document anew, as without the flag
    layout::Text text;
};

// Reads the file at path and prepares the text to write in its place. 0 (with
// out.use false when there is no file to read), INI_ERR_LAYOUT when no edit
// of its lines reads as the document, -6 or -2 for a value or name that no
// line carries, or -3 (a UTF-16/32 file), -5002 or -12; nothing has been
// written when it returns.
int prepareLayoutText(const IniFile *file, const char *path, LayoutText &out);

}  // namespace qxini

#endif
