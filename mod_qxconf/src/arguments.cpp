/*
 * Argument and block-pairing warnings. A block's opening is remembered in its
 * state's attributes (copied into the states inside it like any attribute),
 * with the state itself, so a closing line can tell whose block it closes.
 */
#include "arguments.h"

#include <cstring>

namespace {

constexpr const char *keyBlockOpening = "QX.Conf.BlockOpening";

// The module's block directive that pushed state, and at which line.
struct ConfBlockOpening {
    const MaState *state;   // compared only, never followed
    const char *directive;  // a constant name
    int line;
};

const ConfBlockOpening *openingIn(MprHash *table)
{
    return table ? static_cast<const ConfBlockOpening *>(mprLookupKey(table, keyBlockOpening)) : nullptr;
}

}  // namespace

void warnIgnoredArgument(const char *name, const char *value)
{
    if (value && *value) {
        mprWarn("%s takes no argument; \"%s\" is ignored", name, value);
    }
}

void markBlockOpening(MprHash *table, MaState *state, const char *directive)
{
    auto *opening = static_cast<ConfBlockOpening *>(mprAllocMem(sizeof(ConfBlockOpening), MPR_ALLOC_ZERO));
    if (!table || !opening) {
        return;
    }
    *opening = {state, directive, state->lineNumber};
    mprAddKey(table, keyBlockOpening, opening);
}

void warnOtherBlockClosed(MprHash *table, MaState *state, const char *closing, const char *expected, bool hostBlock)
{
    const ConfBlockOpening *opening = openingIn(table);
    if (opening && opening->state == state) {
        if (std::strcmp(opening->directive, expected) != 0) {
            mprWarn("%s> closes %s> opened at line %d", closing, opening->directive, opening->line);
        }
        return;
    }
    bool loopsHost =
        hostBlock && opening && opening->state == state->prev && std::strcmp(opening->directive, expected) == 0;
    if (!loopsHost && state->prev) {
        mprWarn("%s> closes a block that no QX.Conf. directive opened", closing);
    }
}
