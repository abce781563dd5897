/*
 * The host list as qxconf's check sees it: each host with the INI lines of its
 * entry, section, address and port. Only the stand-in registers the stage; a
 * real server has none, so this reports nothing there.
 */
#include "host_report.h"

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

}  // namespace

void reportListedHosts(MaState *state, IniFile *ini, const char *iniPath, MprList *hosts)
{
    HttpStage *stage = httpLookupStage(state->http, MA_HOST_REPORT_STAGE);
    const auto *report = stage ? static_cast<const MaHostReport *>(stage->stageData) : nullptr;
    if (!report || !report->listed) {
        return;
    }
    int next = 0;
    while (auto *host = static_cast<ConfHost *>(mprGetNextItem(hosts, &next))) {
        MaListedHost listed{};
        listed.iniPath = iniPath;
        listed.sectionId = host->sectionId;
        listed.name = host->name;
        listed.address = host->address;
        listed.port = host->port;
        listed.hostLine = itemLine(ini, confHostsSection, host->sectionId);
        listed.sectionLine = sectionLine(ini, host->sectionId);
        listed.addressLine = itemLine(ini, host->sectionId, confAddressKey);
        listed.portLine = itemLine(ini, host->sectionId, confPortKey);
        report->listed(&listed);
    }
}
