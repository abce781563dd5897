/*
 * The host list as qxconf's check sees it: each host with the INI lines of its
 * entry, section, address and port. Only the stand-in registers the stage; a
 * real server has none, so this reports nothing there.
 */
#include "host_report.h"

#include <cstring>

namespace {

// The line an item or section was read from; -1 when it was not read from the file.
int itemLine(IniFile *ini, const char *section, const char *key)
{
    const IniItem *item = iniFindItem(iniFindSection(ini, section), ini->caseSensitive, key);
    return item ? item->line : -1;
}

int sectionLine(IniFile *ini, const char *section)
{
    const IniSection *found = iniFindSection(ini, section);
    return found ? found->line : -1;
}

// The line of a host's entry in "Hosts". The list holds the enabled hosts in
// the order of that section, each with a copy of its key, so the entries are
// walked once beside the list (*at is where the last one was found); a host
// not found further on is looked up, and so is every host after it.
int hostLine(IniFile *ini, const IniSection *hostsSection, int *at, const char *sectionId)
{
    const int count = hostsSection ? iniListCount(hostsSection->items) : 0;
    for (int position = *at + 1; position <= count; position++) {
        IniItem *item = nullptr;
        iniListGet(hostsSection->items, position, &item);
        if (item && item->key && std::strcmp(item->key, sectionId) == 0) {
            *at = position;
            return item->line;
        }
    }
    // Not in the order of the list: the rest are looked up, not walked to the end again.
    *at = count;
    return itemLine(ini, confHostsSection, sectionId);
}

}  // namespace

void reportListedHosts(MaState *state, IniFile *ini, const char *iniPath, MprList *hosts)
{
    HttpStage *stage = httpLookupStage(state->http, MA_HOST_REPORT_STAGE);
    const auto *report = stage ? static_cast<const MaHostReport *>(stage->stageData) : nullptr;
    if (!report || !report->listed) {
        return;
    }
    const IniSection *hostsSection = iniFindSection(ini, confHostsSection);
    int at = 0;
    int next = 0;
    while (auto *host = static_cast<ConfHost *>(mprGetNextItem(hosts, &next))) {
        MaListedHost listed{};
        listed.iniPath = iniPath;
        listed.sectionId = host->sectionId;
        listed.name = host->name;
        listed.address = host->address;
        listed.port = host->port;
        listed.hostLine = hostLine(ini, hostsSection, &at, host->sectionId);
        listed.sectionLine = sectionLine(ini, host->sectionId);
        listed.addressLine = itemLine(ini, host->sectionId, confAddressKey);
        listed.portLine = itemLine(ini, host->sectionId, confPortKey);
        report->listed(&listed);
    }
}
