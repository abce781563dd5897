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
    std::string dir = parent ? parent : ".";
    if (platform::isAbsolute(dir.c_str())) {
        return dir;
    }
    char *current = mprGetCurrentPath();
    char *joined = dir == "." ? current : mprJoinPath(current, dir.c_str());
    return joined ? joined : dir;
}

std::string configDirOf(MaState *state)
{
    ParseContext *parse = activeParse();
    if (parse && state && state->top == parse->top) {
        return parse->confDir;
    }
    return absoluteDirOf(state ? state->filename : nullptr);
}

}  // namespace qx
