// Comparing each path a module asked about with what it held before: a file
// that appeared was created, a file whose bytes changed was written; the keys
// that came with it are counted by loading both versions with the INI library.
#include "disk_changes.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include <qxini/ini.h>

#include "platform/writable.h"

namespace qxconf {
namespace {

namespace fs = std::filesystem;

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

// Whether the file at path holds exactly bytes; none when it cannot be read.
std::optional<bool> holdsBytes(const std::string &path, const std::string &bytes)
{
    std::string now;
    if (!readBytes(path, &now)) {
        return std::nullopt;
    }
    return now == bytes;
}

// Whether two files hold the same bytes, read a block at a time; none when one cannot be read.
std::optional<bool> sameFiles(const std::string &a, const std::string &b)
{
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    if (!first || !second) {
        return std::nullopt;
    }
    constexpr std::streamsize block = 64 * 1024;
    std::string x(block, '\0'), y(block, '\0');
    for (;;) {
        first.read(x.data(), block);
        second.read(y.data(), block);
        if (first.bad() || second.bad()) {
            return std::nullopt;
        }
        std::streamsize got = first.gcount();
        if (got != second.gcount() || x.compare(0, got, y, 0, got) != 0) {
            return false;
        }
        if (got < block) {
            return true;
        }
    }
}

// The file as the module's reader sees it; none when it cannot be loaded.
IniDocument loadKeys(const std::string &path)
{
    IniDocument ini(iniCreate());
    if (ini && iniLoadFile(ini.get(), path.c_str()) < 0) {
        ini.reset();
    }
    return ini;
}

// The (section, key) pairs of a document in its order, as texts of their own, so
// that the document can go before the one they are compared with is loaded.
struct KeyPairs {
    std::string text;  // every name, each ending in a NUL
    struct Pair {
        size_t section, key;  // offsets into text
    };
    std::vector<Pair> pairs;
    bool sorted = false;  // every list of the document was sorted, its names unique
    int caseSensitive = 0;
};

// Whether every list of a document is sorted by its comparator and holds each
// name once, so that two such documents can be walked side by side.
bool sortedThroughout(IniFile *ini)
{
    if (ini->sorted != 1 || ini->uniqueNames == 0) {
        return false;
    }
    for (int s = 1; s <= iniSectionCount(ini); s++) {
        IniSection *section = iniSectionAt(ini, s);
        if (section && section->sorted != 1) {
            return false;
        }
    }
    return true;
}

// The order of names in a document's lists: iniCompareText's, or byte order
// when the document tells letter case apart; none first.
int compareNames(const char *a, const char *b, int caseSensitive)
{
    if (!caseSensitive) {
        return iniCompareText(a, b);
    }
    if (!a || !b) {
        return a == b ? 0 : a ? 1 : -1;
    }
    return std::strcmp(a, b);
}

size_t append(std::string *text, const char *name)
{
    size_t at = text->size();
    text->append(name).push_back('\0');
    return at;
}

// Tells onSection each section's name and onKey each of its keys, in the
// document's order.
template <typename OnSection, typename OnKey>
void walkNames(IniFile *ini, OnSection onSection, OnKey onKey)
{
    for (int s = 1; s <= iniSectionCount(ini); s++) {
        IniSection *section = iniSectionAt(ini, s);
        if (!section) {
            continue;
        }
        onSection(section->name);
        for (int i = 1; i <= iniListCount(section->items); i++) {
            IniItem *item = nullptr;
            iniListGet(section->items, i, &item);
            if (item) {
                onKey(item->key);
            }
        }
    }
}

KeyPairs keyPairsOf(IniFile *ini)
{
    // Room for exactly what is kept, counted first: grown as it came, the
    // copy would take up to twice its size while the next document loads.
    size_t bytes = 0;
    size_t pairs = 0;
    walkNames(
        ini, [&](const char *name) { bytes += std::strlen(name) + 1; },
        [&](const char *key) {
            bytes += std::strlen(key) + 1;
            pairs++;
        });
    KeyPairs found;
    found.sorted = sortedThroughout(ini);
    found.caseSensitive = ini->caseSensitive;
    found.text.reserve(bytes);
    found.pairs.reserve(pairs);
    size_t section = 0;
    walkNames(
        ini, [&](const char *name) { section = append(&found.text, name); },
        [&](const char *key) {
            found.pairs.push_back({section, append(&found.text, key)});
        });
    return found;
}

// The pairs of after that findSection(name) gives no section for, or whose
// key hasKey(section, key) does not find there; findSection is asked once for
// each section of after, in after's order.
template <typename FindSection, typename HasKey>
int missingPairs(const KeyPairs &after, FindSection findSection, HasKey hasKey)
{
    int count = 0;
    size_t lastSection = std::string::npos;
    IniSection *known = nullptr;
    for (const KeyPairs::Pair &pair : after.pairs) {
        if (pair.section != lastSection) {
            lastSection = pair.section;
            known = findSection(after.text.c_str() + pair.section);
        }
        count += known && hasKey(known, after.text.c_str() + pair.key) ? 0 : 1;
    }
    return count;
}

// newKeys of two documents sorted alike: one walk through both, where a
// lookup of each pair would search before's lists from the start. The walk's
// places in before only go forward.
int newKeysSideBySide(const KeyPairs &after, IniFile *before)
{
    const int caseSensitive = before->caseSensitive;
    const int sections = iniSectionCount(before);
    int s = 1;
    int i = 1;
    return missingPairs(
        after,
        [&](const char *name) -> IniSection * {
            i = 1;
            for (; s <= sections; s++) {
                IniSection *section = iniSectionAt(before, s);
                const int order = section ? compareNames(section->name, name, caseSensitive) : -1;
                if (order >= 0) {
                    return order == 0 ? section : nullptr;
                }
            }
            return nullptr;
        },
        [&](IniSection *known, const char *key) {
            const int items = iniListCount(known->items);
            for (; i <= items; i++) {
                IniItem *item = nullptr;
                iniListGet(known->items, i, &item);
                const int order = item ? compareNames(item->key, key, caseSensitive) : -1;
                if (order >= 0) {
                    return order == 0;
                }
            }
            return false;
        });
}

// The pairs of after that before lacks, names compared as the module's lookups
// compare them; every pair of after when before is none.
int newKeys(const KeyPairs &after, IniFile *before)
{
    if (!before) {
        return static_cast<int>(after.pairs.size());
    }
    if (after.sorted && after.caseSensitive == before->caseSensitive && sortedThroughout(before)) {
        return newKeysSideBySide(after, before);
    }
    return missingPairs(
        after, [&](const char *name) { return iniFindSection(before, name); },
        [&](IniSection *known, const char *key) { return iniFindItem(known, before->caseSensitive, key) != nullptr; });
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
    before.isFile = before.existed && isFile(path);
    if (before.isFile && !watch->checkOnly_) {
        before.readable = readBytes(path, &before.bytes);
        before.keys = loadKeys(path);
    }
    watch->before_.emplace(path, std::move(before));
}

void DiskWatch::saved(void *context, const char *target, const char *saved, int keysAdded)
{
    auto *watch = static_cast<DiskWatch *>(context);
    auto it = watch->before_.find(target);
    if (!watch->checkOnly_ || it == watch->before_.end() || !isFile(saved)) {
        return;
    }
    // A failure here only leaves the comparison to the end of the parse.
    try {
        watch->early_[target] = {saved, watch->compare(target, saved, it->second, keysAdded)};
    } catch (...) {
        watch->early_.erase(target);
    }
}

DiskWatch::Found DiskWatch::compare(const std::string &path, const std::string &after, const Before &before,
                                    int keysAdded) const
{
    if (before.existed) {
        // In a check the path still holds what it held before the parse.
        std::optional<bool> same = checkOnly_        ? (before.isFile ? sameFiles(path, after) : std::nullopt)
                                   : before.readable ? holdsBytes(after, before.bytes)
                                                     : std::nullopt;
        if (!same || *same) {
            return {};
        }
    }
    if (keysAdded >= 0) {
        return {true, keysAdded};
    }
    // The file after the change is read first and only its names kept, so that
    // a check never holds two documents at once (a run holds the one it read
    // before the parse).
    Found found{true, -1};
    std::optional<KeyPairs> now;
    if (IniDocument loaded = loadKeys(after)) {
        now = keyPairsOf(loaded.get());
    }
    if (now && !before.existed) {
        found.keys = newKeys(*now, nullptr);
    } else if (now && checkOnly_) {
        if (IniDocument known = loadKeys(path)) {
            found.keys = newKeys(*now, known.get());
        }
    } else if (now && before.keys) {
        found.keys = newKeys(*now, before.keys.get());
    }
    return found;
}

std::vector<DiskChange> DiskWatch::changes(MaServer *server) const
{
    std::vector<DiskChange> found;
    for (int i = 0; i < maMadeDirCount(server); i++) {
        const MaPathRecord &made = *maMadeDirAt(server, i);
        found.push_back({made.path, "folder created", -1, "", made.source, !checkOnly_, ""});
    }
    for (int i = 0; i < maProbedCount(server); i++) {
        const MaPathRecord &probed = *maProbedAt(server, i);
        auto it = before_.find(probed.path);
        // The file that holds what the path holds now, or would hold after a server start.
        std::string after = probed.path;
        if (checkOnly_) {
            const char *saved = maSavedInstead(server, probed.path);
            after = saved ? saved : "";
        }
        if (it == before_.end() || after.empty() || !isFile(after)) {
            continue;
        }
        const Before &before = it->second;
        auto early = early_.find(probed.path);
        const Found change = early != early_.end() && early->second.after == after
                                 ? early->second.found
                                 : compare(probed.path, after, before);
        if (!change.changed) {
            continue;
        }
        found.push_back({probed.path, before.existed ? "written" : "created", change.keys, defaultsNameOf(probed.path),
                         probed.source, !checkOnly_, checkOnly_ ? refusalOf(probed.path, server) : ""});
    }
    return found;
}

}  // namespace qxconf
