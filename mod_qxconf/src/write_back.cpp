/*
 * The write-back's target. A check is told by the stage that only the server
 * stand-in's checker registers; a real server has none, so the module then
 * writes the INI file as it always does.
 */
#include "write_back.h"

#include <filesystem>
#include <system_error>

namespace {

// The check under way, or none in a server start.
MaCheckOnly *checkOnlyOf(MaState *state)
{
    HttpStage *stage = httpLookupStage(state->http, MA_CHECK_ONLY_STAGE);
    return stage ? static_cast<MaCheckOnly *>(stage->stageData) : nullptr;
}

}  // namespace

int saveWriteBack(MaState *state, IniFile *ini, const char *iniPath, int keysAdded)
{
    MaCheckOnly *check = checkOnlyOf(state);
    if (!check) {
        return iniSaveFile(ini, iniPath);
    }
    // Numbered, so two INI files of the same name do not meet in the folder.
    char *base = mprGetPathBase(iniPath);
    char *name = base ? sfmt("%d-%s", mprGetHashLength(check->saved) + 1, base) : nullptr;
    char *saved = name ? mprJoinPath(check->folder, name) : nullptr;
    if (!saved) {
        return INI_ERR_NOMEM;
    }
    // A layout-keeping save edits the target's own lines, so the copy starts as the target.
    if (mprPathExists(iniPath, MPR_PATH_EXISTS)) {
        std::error_code error;
        if (!std::filesystem::copy_file(iniPath, saved, std::filesystem::copy_options::overwrite_existing, error)) {
            return INI_ERR_READ;
        }
    }
    int result = iniSaveFile(ini, saved);
    if (result < 0) {
        return result;
    }
    if (!mprAddKey(check->saved, iniPath, saved)) {
        return INI_ERR_NOMEM;
    }
    if (check->probe) {
        check->probe(check->probeContext, iniPath, saved, keysAdded);
    }
    return result;
}
