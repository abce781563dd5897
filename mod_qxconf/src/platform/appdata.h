/*
 * The machine-wide application-data folder that QX_COMMONAPPDATA names, from
 * the operating system (one implementation per platform).
 */
#ifndef QXCONF_PLATFORM_APPDATA_H
#define QXCONF_PLATFORM_APPDATA_H

#include <string>

// The folder, or an empty string when the platform cannot tell it.
std::string confCommonAppDataFolder();

#endif
