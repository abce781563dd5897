/*
 * The stack of configuration states. Every state a server makes stays on its
 * list for the server's life, so no address is ever reused while a module may
 * still hold it as a key.
 */
#include "memory.h"
#include "server_impl.h"
#include "text.h"

namespace qx {
namespace {

// Builds the chain of nested states: one top state filled from the server and the parse, then a
// child for each push that starts with its parent's settings. The top's current pointer is the
// cursor they share; a push moves it to the new child, a pop back to prev. Failures return null,
// and the running parse learns of two nesting errors through its flags.
void manageState(void *block, int flags)
{
    if (!(flags & MPR_MANAGE_MARK)) {
        return;
    }
    auto *state = static_cast<StateImpl *>(block);
    // A collected block that a state points to needs its mark here, or a collection may free it
    // while the state still uses it.
    mprMarkBlock(state->pub.http);
    mprMarkBlock(state->pub.route);
    mprMarkBlock(state->pub.file);
    mprMarkBlock(state->pub.key);
    mprMarkBlock(state->pub.filename);
    mprMarkBlock(state->pub.prev);
    mprMarkBlock(state->pub.top);
    mprMarkBlock(state->pub.current);
    mprMarkBlock(state->openKey);
    mprMarkBlock(state->lineKey);
}

StateImpl *newState(ServerImpl *server)
{
    // Zeroing gives the top state its null prev and depth 0, which createTopState leaves unset.
    auto *state = static_cast<StateImpl *>(mprAllocMem(sizeof(StateImpl), MPR_ALLOC_MANAGER | MPR_ALLOC_ZERO));
    if (!state) {
        return nullptr;
    }
    mprSetManager(state, manageState);
    if (mprAddItem(server->states, state) < 0) {
        return nullptr;
    }
    return state;
}

}  // namespace

MaState *createTopState(ServerImpl *server, ParseContext *parse)
{
    StateImpl *state = newState(server);
    if (!state) {
        return nullptr;
    }
    MaState &top = state->pub;
    top.server = &server->pub;
    top.http = server->pub.http;
    top.route = server->route;
    top.file = parse->file;
    top.filename = parse->filenameBlock;
    top.enabled = 1;
    // Pointing at itself lets a push reach current through parent->top from any state.
    top.top = &top;
    top.current = &top;
    return &top;
}

}  // namespace qx

MaState *maPushState(MaState *parent)
{
    if (!parent || !parent->server) {
        return nullptr;
    }
    qx::StateImpl *state = qx::newState(qx::implOf(parent->server));
    if (!state) {
        return nullptr;
    }
    MaState &child = state->pub;
    child.server = parent->server;
    child.http = parent->http;
    child.route = parent->route;
    child.file = parent->file;
    child.key = parent->key;
    child.filename = parent->filename;
    child.lineNumber = parent->lineNumber;
    child.enabled = parent->enabled;
    child.prev = parent;
    child.top = parent->top;
    state->openKey = parent->key;
    qx::ParseContext *parse = qx::activeParse();
    // Copied because dispatchKey is a std::string, while manageState marks lineKey as a collected
    // block.
    state->lineKey = parse && parse->depth > 0 ? qx::cloneText(parse->dispatchKey) : parent->key;
    state->openLine = parent->lineNumber;
    state->depth = qx::stateImplOf(parent)->depth + 1;
    // Depth 10000 passes; 10001 sets the flag, yet the state is still returned.
    if (state->depth > qx::maxDepth && parse) {
        parse->tooDeep = true;
    }
    parent->top->current = &child;
    return &child;
}

MaState *maPopState(MaState *state)
{
    if (!state) {
        return nullptr;
    }
    if (!state->prev) {
        // Popping the top is a closing block without an opening; the parser reports the line.
        if (qx::ParseContext *parse = qx::activeParse()) {
            parse->poppedAtTop = true;
        }
        return nullptr;
    }
    state->top->current = state->prev;
    return state->prev;
}
