// Views of the server stand-in's records of a parse, for the tests.
#include "qxtest/server_views.h"

namespace qxtest {

std::vector<std::string> listenEndpoints(MaServer *server)
{
    std::vector<std::string> endpoints;
    for (int i = 0; i < maListenCount(server); i++) {
        endpoints.push_back(maListenAt(server, i)->endpoint);
    }
    return endpoints;
}

std::vector<const MaLogRecord *> logRecords(MaServer *server)
{
    std::vector<const MaLogRecord *> records;
    for (int i = 0; i < maLogCount(server); i++) {
        records.push_back(maLogAt(server, i));
    }
    return records;
}

}  // namespace qxtest
