// Comparing each path a module asked about with what it held before: a file
// that appeared was created, a file whose bytes changed was written; the keys
// that came with it are counted by loading both versions with the INI library.
#include "disk_changes.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <qxini/ini.h>

namespace qxconf {
namespace {

namespace fs = std::filesystem;

std::string lower(const char *text)
{
    std::string out = text ? text : "";
    for (char &c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool isFile(const std::string &path)
{
    std::error_code ignored;
    return fs::is_regular_file(path, ignored);
}

bool readBytes(const std::string &path, std::string *bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    *bytes = text.str();
    return true;
}

struct IniDeleter {
    void operator()(IniFile *file) const { iniDestroy(file); }
};

// Every (section, key) of the file as the module's reader sees it; false when it cannot be loaded.
bool keysOf(const std::string &path, std::set<std::pair<std::string, std::string>> *keys)
{
    std::unique_ptr<IniFile, IniDeleter> ini(iniCreate());
    if (!ini || iniLoadFile(ini.get(), path.c_str()) < 0) {
        return false;
    }
    for (int s = 1; s <= iniSectionCount(ini.get()); s++) {
        IniSection *section = iniSectionAt(ini.get(), s);
        for (int i = 1; section && i <= iniItemCount(ini.get(), section->name); i++) {
            keys->emplace(lower(section->name), lower(iniItemAt(ini.get(), section->name, i)));
        }
    }
    return true;
}

std::string defaultsNameOf(const std::string &path)
{
    return fs::path(path).filename().string() + ".defaults";
}

}  // namespace

void DiskWatch::probe(void *context, const char *path)
{
    auto *watch = static_cast<DiskWatch *>(context);
    if (watch->before_.count(path)) {
        return;
    }
    Before before;
    std::error_code ignored;
    before.existed = fs::exists(path, ignored);
    if (before.existed && isFile(path)) {
        before.readable = readBytes(path, &before.bytes);
        before.keysKnown = keysOf(path, &before.keys);
    }
    watch->before_.emplace(path, std::move(before));
}

std::vector<DiskChange> DiskWatch::changes(MaServer *server, bool checkOnly) const
{
    std::vector<DiskChange> found;
    for (int i = 0; i < maMadeDirCount(server); i++) {
        const MaPathRecord &made = *maMadeDirAt(server, i);
        found.push_back({made.path, "folder created", -1, "", made.source, !checkOnly});
    }
    for (int i = 0; i < maProbedCount(server); i++) {
        const MaPathRecord &probed = *maProbedAt(server, i);
        auto it = before_.find(probed.path);
        // The file that holds what the path holds now, or would hold after a server start.
        std::string after = probed.path;
        if (checkOnly) {
            const char *saved = maSavedInstead(server, probed.path);
            after = saved ? saved : "";
        }
        if (it == before_.end() || after.empty() || !isFile(after)) {
            continue;
        }
        const Before &before = it->second;
        std::string now;
        bool readable = readBytes(after, &now);
        if (before.existed && (!before.readable || !readable || now == before.bytes)) {
            continue;
        }
        Keys keys;
        int count = -1;
        if (keysOf(after, &keys)) {
            count = 0;
            for (const auto &key : keys) {
                count += before.keysKnown && before.keys.count(key) ? 0 : 1;
            }
        }
        if (before.existed && !before.keysKnown) {
            count = -1;
        }
        found.push_back({probed.path, before.existed ? "written" : "created", count, defaultsNameOf(probed.path),
                         probed.source, !checkOnly});
    }
    return found;
}

}  // namespace qxconf
