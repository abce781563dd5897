// Windows: the security of a file that replaces another, as a replace of the
// file would keep it. Included only by the Windows platform files.
#ifndef QXINI_PLATFORM_FILE_SECURITY_WIN_H
#define QXINI_PLATFORM_FILE_SECURITY_WIN_H

#include "platform/wide_path_win.h"

namespace qxini::platform {

// Gives the file at to the DACL of the file at target (its protection from
// inheritance with it; an unprotected one takes the folder's inherited entries
// afresh), then its owner and group. Whatever the process may not read or
// set is left as the creation made it.
void takeTargetSecurity(const WidePath &to, const WidePath &target);

}  // namespace qxini::platform

#endif
