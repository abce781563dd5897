/*
 * The If blocks and the host loop. Every opening directive pushes a state and
 * its closing directive pops it; a false condition clears the state's enabled
 * flag, and the loop repeats its body by moving the parser's read position back.
 */
#include "blocks.h"

#include <cstring>

#include "arguments.h"
#include "attributes.h"
#include "server_calls.h"
#include "state_view.h"

namespace {

// A block's condition, asked of the view of the block's own state.
using Condition = int (*)(const ConfStateView &view, const char *token);

constexpr const char *noStartMessage = "Found end of nested directive with no corresponding start";

constexpr const char *ifCurrentHostName = "<QX.Conf.IfCurrentHost";
constexpr const char *ifAnyHostName = "<QX.Conf.IfAnyHost";
constexpr const char *eachVirtualHostName = "<QX.Conf.EachVirtualHost";
constexpr const char *endEachVirtualHostName = "</QX.Conf.EachVirtualHost";

// A boolean token of one section: absent and blank read as False.
enum class Token { True, False, Unreadable };

// Unreadable after logging the query's error.
Token readToken(IniFile *ini, const char *section, const char *token)
{
    int32_t value = 0;
    int result = iniGetBoolean(ini, section, token, &value);
    if (result < 0) {
        mprError("QX-INI error %d when querying boolean token [%s]/%s", result, section, token);
        return Token::Unreadable;
    }
    return result == 1 && value ? Token::True : Token::False;
}

void manageEachHostState(void *block, int flags)
{
    auto *loop = static_cast<ConfEachHostState *>(block);
    if ((flags & MPR_MANAGE_MARK) && loop->hosts) {
        mprMarkBlock(loop->hosts);
    }
}

// 1 when the token is True in the current host's section ("Server" outside a loop).
int currentHostCondition(const ConfStateView &view, const char *token)
{
    return readToken(view.ini, view.hostSection, token) == Token::True ? 1 : 0;
}

// 1 when the token is True in "Server" or in the section of any host left in the
// list; an unreadable token ends the search as false.
int anyHostCondition(const ConfStateView &view, const char *token)
{
    Token server = readToken(view.ini, confServerSection, token);
    if (server != Token::False) {
        return server == Token::True ? 1 : 0;
    }
    if (!view.hosts) {
        return 0;
    }
    int next = 0;
    while (auto *host = static_cast<ConfHost *>(mprGetNextItem(view.hosts, &next))) {
        Token answer = readToken(view.ini, host->sectionId, token);
        if (answer != Token::False) {
            return answer == Token::True ? 1 : 0;
        }
    }
    return 0;
}

int openIfBlock(MaState *state, const char *directive, const char *token, Condition condition, const char *falseMessage)
{
    if (!token || !*token) {
        mprWarn("%s> needs a token name, such as %s Diagnostics>; without one the block never applies", directive,
                directive);
    }
    ConfStateView view;
    if (!requireLoadedIni(state, &view)) {
        return confErrCondition;
    }
    MaState *block = maPushState(state);
    if (!block) {
        return confErrMemory;
    }
    // The block's own table, made here: its opening and its condition share it.
    MprHash *blockTable = getStateAttributes(block);
    markBlockOpening(blockTable, block, directive);
    // Inside a disabled block nothing is evaluated; the closing directive still pops.
    if (!block->enabled) {
        return confOk;
    }
    const char *name = token ? token : "";
    ConfStateView blockView;
    block->enabled = viewTable(blockTable, &blockView) && blockView.ini ? condition(blockView, name) : 0;
    if (!block->enabled) {
        mprLog(7, falseMessage, name, block->filename, block->lineNumber);
    }
    return confOk;
}

char *endpointOf(const ConfHost *host)
{
    return sfmt("%s:%d", host->address, static_cast<int>(host->port));
}

// Opens the server's block for host on *state and names the host's section there.
int visitHost(MaState **state, const ConfHost *host)
{
    char *endpoint = endpointOf(host);
    if (!endpoint) {
        return confErrMemory;
    }
    int result = callVirtualHost(state, endpoint);
    if (result < 0) {
        return result;
    }
    return setHostSectionName(*state, host->sectionId);
}

}  // namespace

// Opens a block that applies when the token is True for the current host. confOk or
// confErrCondition.
int ifCurrentHostDirective(MaState *state, const char *, const char *value)
{
    return openIfBlock(state, ifCurrentHostName, value, currentHostCondition,
                       "QX.Conf.IfCurrentHost \"%s\" condition is false at %s:%d");
}

// Opens a block that applies when the token is True for the server or any host.
// confOk or confErrCondition.
int ifAnyHostDirective(MaState *state, const char *, const char *value)
{
    return openIfBlock(state, ifAnyHostName, value, anyHostCondition,
                       "QX.Conf.IfAnyHost \"%s\" condition is false at %s:%d");
}

// Closes either If block. confOk, or confErrCondition for a closing line with no
// block open.
int endIfDirective(MaState *state, const char *key, const char *value)
{
    bool any = key && std::strcmp(key, "</QX.Conf.IfAnyHost") == 0;
    const char *closing = any ? "</QX.Conf.IfAnyHost" : "</QX.Conf.IfCurrentHost";
    warnIgnoredArgument(any ? "</QX.Conf.IfAnyHost>" : "</QX.Conf.IfCurrentHost>", value);
    // Popping the top state would leave the parser without one.
    if (!state->prev) {
        mprError("%s", noStartMessage);
        return confErrCondition;
    }
    warnOtherBlockClosed(getStateAttributes(state), state, closing, any ? ifAnyHostName : ifCurrentHostName, false);
    maPopState(state);
    return confOk;
}

// Starts the loop: pushes the loop state and opens the server's block of the last
// host. confOk, confErrFilePosition, confErrCondition, confErrBadArgument,
// confErrMemory, or the server's "<VirtualHost" result.
int eachVirtualHostDirective(MaState *state, const char *key, const char *value)
{
    warnIgnoredArgument("<QX.Conf.EachVirtualHost>", value);
    ConfStateView view;
    if (!requireLoadedIni(state, &view)) {
        return confErrCondition;
    }
    // Checked before anything is pushed, in a disabled block too, so that a
    // configuration is refused whichever way its conditions turn out.
    if (view.loop) {
        mprError("Nesting of %s> directives is not supported", key);
        return confErrCondition;
    }
    MprList *hosts = view.hosts;
    MaState *loopState = maPushState(state);
    if (!loopState) {
        return confErrMemory;
    }
    MprHash *loopTable = getStateAttributes(loopState);
    markBlockOpening(loopTable, loopState, eachVirtualHostName);
    if (!loopState->enabled) {
        return confOk;
    }
    if (!hosts || mprGetListLength(hosts) < 1) {
        loopState->enabled = 0;
        return confOk;
    }
    auto *loop = static_cast<ConfEachHostState *>(mprAllocMem(sizeof(ConfEachHostState), confRecordFlags));
    if (!loop) {
        return confErrMemory;
    }
    mprSetManager(loop, manageEachHostState);
    loop->hosts = hosts;
    loop->resumeOffset = mprSeekFile(loopState->file, MPR_SEEK_CUR, 0);
    if (loop->resumeOffset < 0) {
        mprError("Could not get current file position");
        return confErrFilePosition;
    }
    // A loop record that cannot be stored is reported there; the closing directive
    // then finds no loop.
    setTableAttribute(loopTable, confKeyEachHostState, loop);

    auto *host = static_cast<ConfHost *>(mprPopItem(hosts));
    MaState *current = loopState;
    return visitHost(&current, host);
}

// Ends one pass: closes the host's server block, then either opens the next host's
// block and rewinds to the body, or ends the loop. confOk, confErrCondition,
// confErrBadArgument, confErrMemory, or a server result.
int endEachVirtualHostDirective(MaState *state, const char *, const char *value)
{
    warnIgnoredArgument("</QX.Conf.EachVirtualHost>", value);
    // Had once for the warning and the loop alike; its absence is logged only where the loop is looked for.
    MprHash *table = getStateAttributes(state);
    if (state->prev) {
        warnOtherBlockClosed(table, state, endEachVirtualHostName, eachVirtualHostName, true);
    }
    // A loop that never started ends here: the current state is the loop state.
    if (!state->enabled && state->prev) {
        maPopState(state);
        return confOk;
    }
    ConfStateView view;
    viewTable(table, &view);
    ConfEachHostState *loop = view.loop;
    if (!loop) {
        mprError("%s", noStartMessage);
        return confErrCondition;
    }
    MaState *current = state;
    int result = callServerDirective(&current, "</VirtualHost", nullptr);
    if (result < 0) {
        return result;
    }
    // current is the loop state again.
    if (auto *host = static_cast<ConfHost *>(mprPopItem(loop->hosts))) {
        result = visitHost(&current, host);
        if (result < 0) {
            return result;
        }
        mprSeekFile(current->file, MPR_SEEK_SET, loop->resumeOffset);
        return confOk;
    }
    setStateAttribute(current, confKeyEachHostState, nullptr);
    maPopState(current);
    return confOk;
}
