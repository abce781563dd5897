/*
 * The stage through which modules list the hosts they read from their INI
 * files, and the records of them that the qxconf command reads after a parse.
 */
#include "qxserver/host_report.h"

#include "qxserver/http.h"
#include "server_impl.h"

namespace {

void recordListedHost(const MaListedHost *host)
{
    qx::ParseContext *parse = qx::activeParse();
    if (!parse || !host) {
        return;
    }
    qx::Records &records = parse->server->records;
    try {
        MaListedHostRecord record{*host, records.keepSource(qx::sourceOf(""))};
        record.host.iniPath = records.keep(host->iniPath);
        record.host.sectionId = records.keep(host->sectionId);
        record.host.name = records.keep(host->name);
        record.host.address = records.keep(host->address);
        records.listedHosts.push_back(record);
    } catch (...) {
        // Out of memory: the host goes unreported, nothing else changes.
    }
}

// Not collected: the stage's slot holds it for the life of the process.
constexpr MaHostReport hostReport = {recordListedHost};

}  // namespace

namespace qx {

int registerHostReport(MaServer *server)
{
    HttpStage *stage = httpCreateStage(server->http, MA_HOST_REPORT_STAGE, 0, nullptr);
    if (!stage) {
        return MA_ERR_MEMORY;
    }
    stage->stageData = const_cast<MaHostReport *>(&hostReport);
    return 0;
}

}  // namespace qx

int maListedHostCount(MaServer *server)
{
    return server ? static_cast<int>(qx::implOf(server)->records.listedHosts.size()) : 0;
}

const MaListedHostRecord *maListedHostAt(MaServer *server, int index)
{
    if (!server || index < 0 || index >= maListedHostCount(server)) {
        return nullptr;
    }
    return &qx::implOf(server)->records.listedHosts[static_cast<size_t>(index)];
}
