// What a server start would refuse, or is surely a mistake, in the hosts that
// modules listed from their INI files and in the ports given to Listen: found
// by qxconf from what the module and the server report, at the INI lines.
#ifndef QXCONF_HOST_CHECKS_H
#define QXCONF_HOST_CHECKS_H

#include <vector>

#include <qxserver/runner.h>

#include "findings.h"

namespace qxconf {

// Errors for an address that is not an IP address and a port outside 1-65535;
// warnings for hosts on the same address and port and for a Listen endpoint
// given more than once. In the order of the hosts and listens.
std::vector<Entry> checkHosts(MaServer *server);

}  // namespace qxconf

#endif
