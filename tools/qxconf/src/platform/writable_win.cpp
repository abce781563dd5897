/*
 * Windows rights for a would-be save: a read-only file refuses a replacement;
 * a folder's access list cannot be judged without trying, so a folder will do.
 * Reasons are the system's own texts.
 */
#include <windows.h>

#include "platform/writable.h"

namespace qxconf::platform {
namespace {

std::string systemText(DWORD code)
{
    char text[512] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                  sizeof text, nullptr);
    // The system's texts end with a full stop and a line break.
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == '.')) {
        text[--length] = '\0';
    }
    return length > 0 ? std::string(text, length) : "Windows error " + std::to_string(code);
}

}  // namespace

bool mayCreateIn(const std::string &folder, std::string *reason)
{
    DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *reason = notAFolderReason();
        return false;
    }
    return true;
}

bool mayReplace(const std::string &file, std::string *reason)
{
    DWORD attributes = GetFileAttributesA(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        *reason = systemText(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

std::string notAFolderReason()
{
    // What CreateFile and CreateDirectory say of a path through a file.
    return systemText(ERROR_PATH_NOT_FOUND);
}

}  // namespace qxconf::platform
