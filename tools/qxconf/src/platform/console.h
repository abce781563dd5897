/*
 * What qxconf needs to know about the system it runs on: whether stderr is a
 * terminal that shows colours, and how a list of folders is written in an
 * environment variable. Only the files beside this header include system headers.
 */
#ifndef QXCONF_PLATFORM_CONSOLE_H
#define QXCONF_PLATFORM_CONSOLE_H

namespace qxconf::platform {

// True when stderr is a terminal that shows ANSI colours (switched on where needed).
bool stderrShowsColour();

// The separator of folder lists such as QXCONF_MODULE_PATH.
char pathListSeparator();

}  // namespace qxconf::platform

#endif
