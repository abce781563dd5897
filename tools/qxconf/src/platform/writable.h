/*
 * Whether a server start could write a file where a check only pretends to:
 * the rights of this process on the folder and the file, judged without
 * creating anything. Only the files beside this header include system headers.
 */
#ifndef QXCONF_PLATFORM_WRITABLE_H
#define QXCONF_PLATFORM_WRITABLE_H

#include <string>

namespace qxconf::platform {

// Whether a new file could be made in the existing folder (a safe save makes its
// temporary file there); false with *reason the system's word for it.
bool mayCreateIn(const std::string &folder, std::string *reason);

// Whether the existing file may be replaced by a save; false with *reason.
bool mayReplace(const std::string &file, std::string *reason);

// The system's word for making something inside a path that is not a folder.
std::string notAFolderReason();

}  // namespace qxconf::platform

#endif
