// Directives the parser tests register with maAddDirective: blocks that push
// and pop states, a recorder of what reached it, a rewind that makes the
// parser read lines again, as a module's loop does, a trace, and a write
// into a check's folder as a module makes it.
#ifndef QXSERVER_TESTS_TEST_DIRECTIVES_H
#define QXSERVER_TESTS_TEST_DIRECTIVES_H

#include <string>
#include <vector>

#include <qxserver/server.h>

namespace qxtest {

struct Seen {
    std::string key;
    std::string value;
    int line;
    int enabled;
    int depth;       // states between the handler's state and the top
    bool isCurrent;  // the handler's state is top->current
};

extern std::vector<Seen> seen;

// "<Test.Block on|off>" pushes a state (off clears its enabled flag),
// "</Test.Block>" pops it, "Test.Seen" records, "Test.Mark" remembers the
// file position, "Test.Rewind N" goes back to it N times in all,
// "Test.Result N" returns N.
void registerTestDirectives(MaServer *server);

}  // namespace qxtest

#endif
