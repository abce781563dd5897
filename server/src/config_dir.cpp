/*
 * The folder that relative paths of a configuration are made absolute against:
 * the configuration file's own folder, itself made absolute.
 */
#include <string>

#include "platform/platform.h"
#include "server_impl.h"

namespace qx {

std::string absoluteDirOf(const char *path)
{
    char *parent = mprGetPathDir(path);
    if (!parent) {
        return {};
    }
    std::string dir = parent;
    if (platform::isAbsolute(dir.c_str())) {
        return dir;
    }
    char *current = mprGetCurrentPath();
    char *joined = current && dir != "." ? mprJoinPath(current, dir.c_str()) : current;
    return joined ? joined : std::string();
}

std::string configDirOf(MaState *state)
{
    ParseContext *parse = activeParse();
    if (parse && state && state->top == parse->top) {
        return parse->confDir;
    }
    std::string dir = absoluteDirOf(state ? state->filename : nullptr);
    return dir.empty() ? "." : dir;
}

}  // namespace qx
