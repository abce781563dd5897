/*
 * maErrorText: what the server's own result codes mean, for messages that
 * would otherwise show a bare number.
 */
#include "qxserver/runner.h"

namespace {

// Pairs each result code with a fixed phrase; the lookup walks the table from the top and returns
// the text of the first entry whose code matches.
struct ErrorText {
    int code;
    const char *text;
};

constexpr ErrorText errorTexts[] = {
    {0, "success"},
    {MA_ERR_CANT_READ, "the configuration file cannot be read"},
    {MA_ERR_BAD_SYNTAX, "the line is not valid configuration syntax, or a block does not balance"},
    {MA_ERR_CANT_LOAD, "the module cannot be found or loaded, or has no entry function"},
    {MA_ERR_BAD_STATE, "a configuration is already being parsed"},
    {MA_ERR_UNKNOWN, "no loaded module defines this directive"},
    {MA_ERR_BAD_ARGS, "the directive's arguments are missing or malformed, or it calls an undefined directive"},
    {MA_ERR_MEMORY, "out of memory"},
};

}  // namespace

const char *maErrorText(int code)
{
    for (const ErrorText &entry : errorTexts) {
        if (entry.code == code) {
            return entry.text;
        }
    }
    // An unlisted code still yields a printable string, so callers need no null check. Each
    // returned pointer refers to a string literal, which must not be freed.
    return "not a result code of the server";
}
