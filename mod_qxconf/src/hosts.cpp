/*
 * Turns the "Hosts" section of the configuration document into the host list.
 * Every problem of one host costs only that host; only running out of memory or
 * losing "Hosts" midway fails the whole list.
 */
#include "hosts.h"

#include <initializer_list>

namespace {

constexpr uint32_t highestPort = 65535;

// What reading one position of "Hosts" came to.
enum class HostRead {
    Listed,    // a record to append
    Skipped,   // this host only is left out, after its message
    ListLost,  // the whole list is given up, after its message
};

// Memory for a host runs out: the whole list is given up, as a half list would
// leave hosts unserved without a word.
HostRead outOfMemory()
{
    mprError("Could not allocate wrapper for virtual host");
    return HostRead::ListLost;
}

void manageHost(void *block, int flags)
{
    auto *host = static_cast<ConfHost *>(block);
    if (flags & MPR_MANAGE_MARK) {
        for (const char *text : {host->sectionId, host->name, host->address}) {
            if (text) {
                mprMarkBlock(text);
            }
        }
    }
}

// 1 when the host's "Enabled" is True; 0 otherwise (a bad value is warned about).
int isHostEnabled(IniFile *ini, const char *hostId)
{
    int32_t enabled = 0;
    int result = iniGetBoolean(ini, hostId, confEnabledKey, &enabled);
    if (result < 0) {
        mprWarn("QX-INI error %d while determining if host \"%s\" is enabled; host will be ignored", result, hostId);
        return 0;
    }
    return result == 1 && enabled ? 1 : 0;
}

// Reads the host at position i of "Hosts"; *record is set when it is Listed.
HostRead readHost(IniFile *ini, int i, ConfHost **record)
{
    const char *key = iniItemAt(ini, confHostsSection, i);
    if (!key) {
        mprError("Could not read INI virtual host %d", i);
        return HostRead::ListLost;
    }
    char *hostId = sclone(key);
    if (!hostId) {
        return outOfMemory();
    }
    if (!isHostEnabled(ini, hostId)) {
        mprLog(7, "Host \"%s\" is disabled; ignoring", hostId);
        return HostRead::Skipped;
    }
    auto *host = static_cast<ConfHost *>(mprAllocMem(sizeof(ConfHost), confRecordFlags));
    if (!host) {
        return outOfMemory();
    }
    mprSetManager(host, manageHost);
    host->sectionId = hostId;

    const char *text = nullptr;
    if (iniGetValueByIndex(ini, confHostsSection, i, &text) <= 0) {
        mprError("Could not get name of host ID \"%s\"", hostId);
        return HostRead::Skipped;
    }
    if (!(host->name = sclone(text))) {
        return outOfMemory();
    }
    // The decoded value lives in the document's scratch buffer: copy it at once.
    if (iniGetDecodedString(ini, hostId, confAddressKey, &text) <= 0) {
        mprError("Could not get address of host \"%s\"", host->name);
        return HostRead::Skipped;
    }
    if (!(host->address = sclone(text))) {
        return outOfMemory();
    }
    uint32_t port = 0;
    if (iniGetInteger(ini, hostId, confPortKey, &port) <= 0) {
        mprError("Could not get port of host \"%s\"", host->name);
        return HostRead::Skipped;
    }
    if (port > highestPort) {
        // Unsigned: a value above 2147483647 must not read as a negative port.
        mprError("Host \"%s\" port value of %u is illegal", host->name, port);
        return HostRead::Skipped;
    }
    host->port = static_cast<uint16_t>(port);
    *record = host;
    return HostRead::Listed;
}

}  // namespace

MprList *buildHostList(IniFile *ini)
{
    const int count = iniItemCount(ini, confHostsSection);
    if (!iniFindSection(ini, confHostsSection) || count < 1) {
        return nullptr;
    }
    MprList *list = mprCreateList(-1, 0);
    if (!list) {
        mprError("Could not allocate host list");
        return nullptr;
    }
    for (int i = 1; i <= count; i++) {
        ConfHost *host = nullptr;
        switch (readHost(ini, i, &host)) {
        case HostRead::ListLost:
            return nullptr;
        case HostRead::Skipped:
            break;
        case HostRead::Listed:
            if (mprAddItem(list, host) < 0) {
                outOfMemory();
                return nullptr;
            }
            break;
        }
    }
    return list;
}
