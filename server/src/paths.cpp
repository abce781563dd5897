/*
 * Paths as collected strings. Paths are joined without normalising, as the
 * user wrote them, with the platform's separator.
 */
#include <filesystem>
#include <string>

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

int mprMakeDir(const char *path, int permissions, int, int, int makeMissing)
{
    if (!path || !*path) {
        return -1;
    }
    if (qx::platform::isDirectory(path)) {
        return 0;
    }
    if (makeMissing) {
        char *parent = mprGetPathDir(path);
        if (!parent) {
            return -1;
        }
        std::string up(parent);
        if (up != path && up != "." && !qx::platform::isDirectory(up.c_str())) {
            int result = mprMakeDir(up.c_str(), permissions, -1, -1, 1);
            if (result < 0) {
                return result;
            }
        }
    }
    if (qx::platform::makeDir(path, permissions)) {
        qx::madeDir(path);
        return 0;
    }
    return qx::platform::isDirectory(path) ? 0 : -1;
}
