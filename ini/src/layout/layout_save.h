// What a save with INI_WRITE_KEEP_LAYOUT writes: the target's own text,
// edited to read as the document, when the target exists and can be read.
#ifndef QXINI_LAYOUT_SAVE_H
#define QXINI_LAYOUT_SAVE_H

#include "layout/layout.h"
#include "platform/file.h"

namespace qxini {

struct LayoutText {
    bool use = false;  // false: write the document anew, as without the flag
    layout::Text text;
    // The text holds the document's own changes merged into what another
    // writer saved since the document's base, not the document itself.
    bool merged = false;
    // Written from the target itself, with the quick edit's pieces, rather
    // than from text (use is set too).
    bool streamed = false;
    layout::StreamedEdit edit;
};

// Reads the file at path (in the path form form) and prepares the text to write in its place. When
// the document's base is that file (fromBase) and another writer changed it
// since, only the document's logged changes are applied to the file as it is
// now. 0 (with out.use false when there is no file to read), INI_ERR_CONFLICT
// when a key the document changed was changed there too (iniGetConflict
// names it), INI_ERR_LAYOUT when no edit of its lines reads as the document,
// INI_ERR_EMPTY_NAME or INI_ERR_LINE_LENGTH for a value or name that no line carries, or INI_ERR_BOM (a UTF-16/32
// file), INI_ERR_READ or INI_ERR_NOMEM; nothing has been written when it returns.
// A save that may stream (a safe one: its temporary file is not the target)
// and needs no more than the quick edit gets out.streamed, with the target
// left open in out.edit, instead of its text.
int prepareLayoutText(IniFile *file, const char *path, platform::PathForm form, bool fromBase, bool mayStream,
                      LayoutText &out);

// Applies the changes file logged since its base to disk, the document the
// file holds now (read with file's options): 0, INI_ERR_CONFLICT (noted in
// file's log) or INI_ERR_NOMEM.
int applyLoggedChanges(IniFile *file, IniFile *disk);

}  // namespace qxini

#endif
