// What a parse by the server stand-in amounted to, in forms a test compares
// directly: the listens and the log records.
#ifndef QXTEST_SERVER_VIEWS_H
#define QXTEST_SERVER_VIEWS_H

#include <string>
#include <vector>

#include <qxserver/runner.h>

namespace qxtest {

// The endpoint of every Listen of the last parse, in order.
std::vector<std::string> listenEndpoints(MaServer *server);
// The log records of the last parse, in order; valid until the next parse.
std::vector<const MaLogRecord *> logRecords(MaServer *server);

}  // namespace qxtest

#endif
