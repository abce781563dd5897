/*
 * QX_COMMONAPPDATA on Windows: the shell's common application-data folder
 * (CSIDL_COMMON_APPDATA), asked without a window or a user token.
 */
#include "platform/appdata.h"

#include <windows.h>
#include <shlobj.h>

std::string confCommonAppDataFolder()
{
    char folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, folder))) {
        return {};
    }
    return folder;
}
