// What a configuration changed on disk: INI files it created or wrote back,
// and folders it made; in a check, what a server start would change. Paths are
// noted as the module asks about them, before it touches them, and compared
// with what is there after the parse (in a check, with what the module wrote
// into the check's folder instead).
#ifndef QXCONF_DISK_CHANGES_H
#define QXCONF_DISK_CHANGES_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <qxini/ini.h>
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

struct IniDeleter {
    void operator()(IniFile *file) const { iniDestroy(file); }
};
using IniDocument = std::unique_ptr<IniFile, IniDeleter>;

class DiskWatch {
public:
    // checkOnly: the parse leaves every probed path as it is (the modules write
    // into the check's folder), so a path's file is read after the parse, and
    // only when a change to it is found, instead of being kept from before.
    explicit DiskWatch(bool checkOnly) : checkOnly_(checkOnly) {}
    // The server's path probe: context is the DiskWatch.
    static void probe(void *context, const char *path);
    // In a check, the server's probe of a file a module wrote in place of
    // target: what a start would change there is found at once, so that the
    // documents it takes are gone before the rest of the parse builds the
    // hosts (context is the DiskWatch). When the module tells the keys it
    // added (keysAdded >= 0), the bytes alone are compared and no document is
    // loaded.
    static void saved(void *context, const char *target, const char *saved, int keysAdded);
    // What changed at the paths that the parse asked about, in the order first asked;
    // in a check, what would change, from the files the modules wrote instead.
    std::vector<DiskChange> changes(MaServer *server) const;

private:
    struct Before {
        bool existed = false;
        bool isFile = false;
        bool readable = false;
        std::string bytes;  // unless checkOnly_
        IniDocument keys;   // unless checkOnly_: the file as INI, none when it cannot be loaded
    };
    // What the file after holds against what the path held before: whether it
    // changed (false also when that cannot be told) and the keys it adds.
    struct Found {
        bool changed = false;
        int keys = -1;  // -1 when a file cannot be read as INI
    };
    // keysAdded >= 0: the keys are those, and only whether the bytes changed is read.
    Found compare(const std::string &path, const std::string &after, const Before &before, int keysAdded = -1) const;
    struct Early {
        std::string after;  // the file the module wrote
        Found found;
    };
    bool checkOnly_;
    std::map<std::string, Before> before_;
    std::map<std::string, Early> early_;  // in a check, by target, as saved() found it
};

}  // namespace qxconf

#endif
