// Telling an IP address from any other text, as a host's INI "Address" is
// judged: IPv4 in dotted decimal, IPv6 (in brackets or not) as the system's
// address parser reads them, and "*" for every address.
#ifndef QXCONF_IP_ADDRESS_H
#define QXCONF_IP_ADDRESS_H

#include <optional>
#include <string>
#include <string_view>

namespace qxconf {

// One spelling of the address, so that two spellings of one address compare
// equal ("::1" and "[0:0::1]"); none when text is not an IP address.
std::optional<std::string> canonicalAddress(std::string_view text);

}  // namespace qxconf

#endif
