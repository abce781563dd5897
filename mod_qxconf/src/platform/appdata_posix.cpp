/*
 * QX_COMMONAPPDATA on POSIX systems: the machine-wide variable-state folder,
 * so that the module's files land in /var/lib/Quorvex.
 */
#include "platform/appdata.h"

std::string confCommonAppDataFolder()
{
    return "/var/lib";
}
