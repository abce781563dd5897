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

#include "platform/writable.h"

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

// In a check: why a server start could not write the file at path, or "" when
// it could. The folder is judged as it would be then: one that the start
// would create first takes the file.
std::string refusalOf(const std::string &path, MaServer *server)
{
    fs::path folder = fs::path(path).parent_path();
    std::error_code ignored;
    std::string reason;
    if (!fs::exists(folder, ignored)) {
        for (int i = 0; i < maMadeDirCount(server); i++) {
            if (fs::path(maMadeDirAt(server, i)->path) == folder) {
                return "";
            }
        }
        // The nearest folder that is there says why, if it is not a folder at all.
        fs::path up = folder;
        while (up.has_relative_path() && !fs::exists(up, ignored))
            up = up.parent_path();
        if (fs::exists(up, ignored) && !fs::is_directory(up, ignored)) {
            return platform::notAFolderReason();
        }
        return "its folder " + folder.string() + " does not exist and would not be created";
    }
    if (!platform::mayCreateIn(folder.string(), &reason)) {
        return reason;
    }
    if (fs::exists(path, ignored) && !platform::mayReplace(path, &reason)) {
        return reason;
    }
    return "";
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
        found.push_back({made.path, "folder created", -1, "", made.source, !checkOnly, ""});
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
                         probed.source, !checkOnly, checkOnly ? refusalOf(probed.path, server) : ""});
    }
    return found;
}

}  // namespace qxconf
