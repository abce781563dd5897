/*
 * The section and key names of the configuration INI file and its defaults
 * file, as the module reads them: one home for the module and for the tools
 * that check the same files.
 */
#ifndef QXCONF_INI_NAMES_H
#define QXCONF_INI_NAMES_H

// The server's own section: the one asked when no host loop has named a host.
inline constexpr const char *confServerSection = "Server";
// Lists the hosts: each key names a host's section, its value is the host's name.
inline constexpr const char *confHostsSection = "Hosts";
// In the defaults file only: the keys that every host's section takes.
inline constexpr const char *confAllHostsSection = "AllHosts_";

// The keys of a host's section.
inline constexpr const char *confEnabledKey = "Enabled";
inline constexpr const char *confAddressKey = "Address";
inline constexpr const char *confPortKey = "Port";
inline constexpr const char *confSslEnabledKey = "SSLEnabled";
inline constexpr const char *confSslCertificateFileKey = "SSLCertificateFile";
inline constexpr const char *confSslCertificateKeyFileKey = "SSLCertificateKeyFile";

#endif
