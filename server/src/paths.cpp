/*
 * Paths as collected strings, and the runtime's questions and changes of the
 * file system. Paths are joined without normalising, as the user wrote them,
 * with the platform's separator.
 */
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "qxserver/runtime.h"
#include "server_impl.h"
#include "text.h"

using qx::platform::isSeparator;

char *mprJoinPath(const char *base, const char *path)
{
    // "." and leading "./" name the base itself.
    while (path && path[0] == '.' && isSeparator(path[1])) {
        path += 2;
        while (isSeparator(*path))
            path++;
    }
    if (!path || !*path || (path[0] == '.' && !path[1])) {
        return sclone(base);
    }
    if (qx::platform::isAbsolute(path) || !base || !*base) {
        return sclone(path);
    }
    std::string joined(base);
    if (!isSeparator(joined.back())) {
        joined += qx::platform::pathSeparator;
    }
    joined += path;
    return qx::cloneText(joined);
}

namespace {

// Position of the last separator, or npos.
size_t lastSeparator(std::string_view path)
{
    for (size_t i = path.size(); i > 0; i--) {
        if (isSeparator(path[i - 1])) {
            return i - 1;
        }
    }
    return std::string_view::npos;
}

}  // namespace

char *mprGetPathDir(const char *path)
{
    std::string_view text(path ? path : "");
    while (text.size() > 1 && isSeparator(text.back())) {
        text.remove_suffix(1);
    }
    size_t at = lastSeparator(text);
    if (at == std::string_view::npos) {
        return sclone(".");
    }
    // The root keeps its separator; so does a drive root such as C:\.
    if (at == 0 || (at == 2 && text[1] == ':')) {
        return qx::cloneText(text.substr(0, at + 1));
    }
    return qx::cloneText(text.substr(0, at));
}

char *mprGetPathBase(const char *path)
{
    std::string_view text(path ? path : "");
    while (text.size() > 1 && isSeparator(text.back())) {
        text.remove_suffix(1);
    }
    size_t at = lastSeparator(text);
    return qx::cloneText(at == std::string_view::npos ? text : text.substr(at + 1));
}

char *mprGetCurrentPath(void)
{
    std::error_code error;
    std::filesystem::path current = std::filesystem::current_path(error);
    return error ? sclone(".") : qx::cloneText(current.string());
}

char *mprGetAppDir(void)
{
    std::string dir = qx::platform::executableDir();
    return dir.empty() ? nullptr : qx::cloneText(dir);
}

int mprPathExists(const char *path, int accessMode)
{
    if (!path || !*path) {
        return 0;
    }
    qx::probePath(path);
    return (accessMode & MPR_PATH_READABLE) ? qx::platform::pathReadable(path) : qx::platform::pathExists(path);
}

namespace {

// The folders of path that do not exist, path first; *existing is the nearest
// one that does (or "" when none does).
std::vector<std::string> missingFolders(const char *path, std::string *existing)
{
    std::vector<std::string> missing;
    std::string at(path);
    while (!qx::platform::pathExists(at.c_str())) {
        missing.push_back(at);
        char *parent = mprGetPathDir(at.c_str());
        if (!parent || at == parent) {
            *existing = "";
            return missing;
        }
        at = parent;
    }
    *existing = at;
    return missing;
}

// A check makes no folder: it records the ones a server start would make, or
// fails as that start would where the nearest existing folder takes none.
int pretendMakeDir(const char *path, int makeMissing)
{
    std::string existing;
    std::vector<std::string> missing = missingFolders(path, &existing);
    std::string reason = "no folder of the path exists";
    if (!makeMissing && missing.size() > 1) {
        reason = "its parent folder does not exist";
    } else if (!existing.empty() && !qx::platform::isDirectory(existing.c_str())) {
        reason = qx::platform::notAFolderReason();
    } else if (!existing.empty() && qx::platform::mayCreateIn(existing.c_str(), &reason)) {
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            qx::madeDir(it->c_str());
        }
        return 0;
    }
    qx::logNote("folder \"%s\" cannot be created: %s", missing.empty() ? path : missing.back().c_str(), reason.c_str());
    return -1;
}

bool checkOnly()
{
    qx::ParseContext *parse = qx::activeParse();
    return parse && parse->server->checkOnly;
}

}  // namespace

int mprMakeDir(const char *path, int permissions, int, int, int makeMissing)
{
    if (!path || !*path) {
        return -1;
    }
    if (qx::platform::isDirectory(path)) {
        return 0;
    }
    if (checkOnly()) {
        return pretendMakeDir(path, makeMissing);
    }
    if (makeMissing) {
        char *parent = mprGetPathDir(path);
        if (!parent) {
            return -1;
        }
        std::string up(parent);
        // A parent that is there but is no folder is left for the system to refuse, in its words.
        if (up != path && up != "." && !qx::platform::pathExists(up.c_str())) {
            int result = mprMakeDir(up.c_str(), permissions, -1, -1, 1);
            if (result < 0) {
                return result;
            }
        }
    }
    std::string reason;
    if (qx::platform::makeDir(path, permissions, &reason)) {
        qx::madeDir(path);
        return 0;
    }
    if (qx::platform::isDirectory(path)) {
        return 0;
    }
    qx::logNote("folder \"%s\" cannot be created: %s", path, reason.c_str());
    return -1;
}
