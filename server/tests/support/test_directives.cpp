// The parser tests' own directives.
#include "support/test_directives.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <qxserver/check_only.h>
#include <qxserver/http.h>
#include <qxtest/files.h>

namespace qxtest {

// Registers handlers that let a test watch and steer the parser from inside a configuration text.
// Most of them first add an entry to this list, then push or pop a state, move the file position
// or return a chosen result. The list, the mark and the rewind count are globals shared by the
// handlers, and registering clears the list, so a test should register before it parses.
std::vector<Seen> seen;

namespace {

int64_t mark = -1;
int rewinds = 0;

int depthOf(MaState *state)
{
    int depth = 0;
    // The top state has no predecessor and gets depth 0, and a state pushed directly on it gets 1.
    for (MaState *at = state; at->prev; at = at->prev) {
        depth++;
    }
    return depth;
}

void note(MaState *state, const char *key, const char *value)
{
    seen.push_back({key, value ? value : "<none>", state->lineNumber, state->enabled, depthOf(state),
                    state->top->current == state});
}

int openBlock(MaState *state, const char *key, const char *value)
{
    // Recording comes before the push, so the entry holds the state the line was read in and not
    // the new block's.
    note(state, key, value);
    MaState *block = maPushState(state);
    if (!block) {
        return -16;
    }
    // Only "off" touches the flag. With "on" the block keeps what it was pushed with, so it cannot
    // enable itself inside a disabled one.
    if (std::string(value) == "off") {
        block->enabled = 0;
    }
    return 0;
}

int closeBlock(MaState *state, const char *key, const char *value)
{
    note(state, key, value);
    maPopState(state);
    return 0;
}

int record(MaState *state, const char *key, const char *value)
{
    note(state, key, value);
    return 0;
}

int markPosition(MaState *state, const char *key, const char *value)
{
    note(state, key, value);
    // A seek by zero from the current place moves nothing and returns the position, which is where
    // the line after the mark begins.
    mark = mprSeekFile(state->file, MPR_SEEK_CUR, 0);
    rewinds = 0;
    return mark < 0 ? -1 : 0;
}

int rewind(MaState *state, const char *key, const char *value)
{
    note(state, key, value);
    // The count goes up before the comparison. With a value of 3 the first and second runs seek
    // back and the third falls through, so the lines in between are read three times.
    if (++rewinds < std::atoi(value)) {
        return mprSeekFile(state->file, MPR_SEEK_SET, mark) == mark ? 0 : -1;
    }
    return 0;
}

int result(MaState *state, const char *key, const char *value)
{
    note(state, key, value);
    return std::atoi(value);
}

// "Test.Trace LEVEL TEXT" traces TEXT at LEVEL, as a module's handler does.
int trace(MaState *, const char *, const char *value)
{
    // For "7 hello" the level is 7 and the rest starts at the blank, which is skipped. Without a
    // blank after the number the text is empty.
    char *rest = nullptr;
    const long level = std::strtol(value, &rest, 10);
    mprLog(static_cast<int>(level), "%s", rest && *rest == ' ' ? rest + 1 : "");
    return 0;
}

// "Test.SaveInstead TARGET" does in a check what a module does instead of
// writing TARGET: writes a file into the check's folder, records the pair and
// tells the check's probe. Fails the line outside a check.
int saveInstead(MaState *state, const char *, const char *value)
{
    HttpStage *stage = httpLookupStage(state->http, MA_CHECK_ONLY_STAGE);
    auto *check = stage ? static_cast<MaCheckOnly *>(stage->stageData) : nullptr;
    if (!check || !value) {
        return -1;
    }
    const std::string saved = (std::filesystem::path(check->folder) / (std::string("instead-") + value)).string();
    writeFile(saved, "[S]\nk = v\n");
    // The path is cloned because the local string ends with this function, while the check's table
    // is still there after it.
    if (!mprAddKey(check->saved, value, sclone(saved.c_str()))) {
        return -16;
    }
    if (check->probe) {
        check->probe(check->probeContext, value, saved.c_str(), -1);
    }
    return 0;
}

}  // namespace

void registerTestDirectives(MaServer *server)
{
    // The list outlives a single test, so entries from an earlier one would otherwise show up in
    // the next.
    seen.clear();
    maAddDirective(server, "<Test.Block", openBlock);
    maAddDirective(server, "</Test.Block", closeBlock);
    maAddDirective(server, "Test.Seen", record);
    maAddDirective(server, "Test.Mark", markPosition);
    maAddDirective(server, "Test.Rewind", rewind);
    maAddDirective(server, "Test.Result", result);
    maAddDirective(server, "Test.Trace", trace);
    maAddDirective(server, "Test.SaveInstead", saveInstead);
}

}  // namespace qxtest
