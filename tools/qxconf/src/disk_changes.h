// What a configuration changed on disk: INI files it created or wrote back,
// and folders it made; in a check, what a server start would change. Paths are
// noted as the module asks about them, before it touches them, and compared
// with what is there after the parse (in a check, with what the module wrote
// into the check's folder instead).
#ifndef QXCONF_DISK_CHANGES_H
#define QXCONF_DISK_CHANGES_H

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <qxserver/runner.h>

namespace qxconf {

struct DiskChange {
    std::string path;
    std::string change;    // "created", "written" or "folder created"
    int keys = -1;         // keys added (written) or held (created); -1 when the file cannot be read as INI
    std::string defaults;  // the name of the defaults file the keys come from
    MaSource source;
    bool applied = true;  // false in a check: a server start would do it
    std::string refused;  // in a check: why the real target could not take it ("" when it could)
};

class DiskWatch {
public:
    // The server's path probe: context is the DiskWatch.
    static void probe(void *context, const char *path);
    // What changed at the paths that the parse asked about, in the order first asked;
    // checkOnly: what would change, from the files the modules wrote instead.
    std::vector<DiskChange> changes(MaServer *server, bool checkOnly) const;

private:
    using Keys = std::set<std::pair<std::string, std::string>>;
    struct Before {
        bool existed = false;
        bool readable = false;
        std::string bytes;
        Keys keys;
        bool keysKnown = false;
    };
    std::map<std::string, Before> before_;
};

}  // namespace qxconf

#endif
