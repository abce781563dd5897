/*
 * maParseConfig: the loop over the configuration file's lines. Each line is
 * split into its directive key and the rest and handed to the directive's
 * handler in the current state. Collections run only between lines, never
 * while a handler runs, since a handler's fresh blocks are not yet reachable.
 */
#include <cstdio>
#include <new>
#include <string>
#include <string_view>

#include "file.h"
#include "memory.h"
#include "platform/platform.h"
#include "server_impl.h"
#include "suggest.h"
#include "text.h"

namespace qx {
namespace {

constexpr size_t maxLineLength = MA_MAX_LINE_LENGTH;

struct Line {
    std::string_view key;
    std::string_view value;
};

// The first byte that has no place in configuration text, or -1.
int badByteAt(std::string_view line)
{
    for (size_t i = 0; i < line.size(); i++) {
        auto c = static_cast<unsigned char>(line[i]);
        if ((c < 0x20 && c != '\t') || c == 0x7f) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool isPrintableName(std::string_view name)
{
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f) {
            return false;
        }
    }
    return true;
}

class Parser {
public:
    Parser(ServerImpl *server, ParseContext *parse) : server_(server), parse_(parse) {}

    int run();

private:
    int fail(const char *directive, const char *value, int result, int line);
    int handleLine(std::string_view text);
    int dispatch(MaState *state, const char *key, const char *value, MaDirective handler);
    int unknown(MaState *state, std::string_view key, const char *keyText, const char *value);
    int unknownOfModule(std::string_view key, const char *keyText, const char *value, const ModuleHint &hint);
    void warnSkippedUnknown(std::string_view key, const char *keyText);
    int checkBalanceAtEnd();
    // 0, or MA_ERR_MEMORY when the closing line cannot be noted.
    int noteMisclosed(MaState *before, const char *key);
    int fileLine(int counted) const { return parse_->lines.lineOf(counted); }

    ServerImpl *server_;
    ParseContext *parse_;
};

int Parser::fail(const char *directive, const char *value, int result, int line)
{
    Records &records = server_->records;
    // Recorded before any copy is made, so that running out of memory loses only texts.
    records.failure = {nullptr, nullptr, result, {nullptr, line, nullptr, 0, 0}, static_cast<int>(parse_->lineLog)};
    records.failed = true;
    try {
        records.failure.directive = records.keep(directive);
        records.failure.value = records.keep(value);
        records.failure.source.file = records.keep(parse_->filename);
    } catch (const std::bad_alloc &) {
        mprError("Out of memory recording the failure of line %d: its directive, value or file is not named",
                 fileLine(line));
    }
    return result;
}

int Parser::run()
{
    std::string line;
    for (;;) {
        // Where the line starts tells which line of the file it is after a host loop moved back.
        int64_t start = mprSeekFile(parse_->file, MPR_SEEK_CUR, 0);
        LineRead got = readLine(parse_->file, line, maxLineLength);
        parse_->lineLog = server_->records.log.size();
        if (got == LineRead::end) {
            parse_->reachedEnd = true;
            return checkBalanceAtEnd();
        }
        parse_->line++;
        parse_->lines.read(start);
        if (got == LineRead::failed) {
            mprError("Cannot read configuration file \"%s\" after line %d", parse_->filename.c_str(),
                     fileLine(parse_->line) - 1);
            server_->records.unreadable = true;
            return fail(nullptr, nullptr, MA_ERR_CANT_READ, parse_->line);
        }
        if (got == LineRead::tooLong) {
            mprError("Line %d is longer than %d bytes; is this a configuration file?", fileLine(parse_->line),
                     static_cast<int>(maxLineLength));
            return fail(nullptr, nullptr, MA_ERR_BAD_SYNTAX, parse_->line);
        }
        std::string_view text(line);
        if (parse_->line == 1 && text.starts_with(utf8ByteOrderMark)) {
            text.remove_prefix(utf8ByteOrderMark.size());
        }
        if (int at = badByteAt(text); at >= 0) {
            mprError("Line %d holds a control byte 0x%02x at column %d; is this a text file?", fileLine(parse_->line),
                     static_cast<unsigned char>(text[static_cast<size_t>(at)]), at + 1);
            return fail(nullptr, nullptr, MA_ERR_BAD_SYNTAX, parse_->line);
        }
        if (int result = handleLine(text); result < 0) {
            return result;
        }
        // A block this server does not know nests as deep as any other.
        if (parse_->tooDeep) {
            mprError("Blocks are nested more than %d deep here; is a closing line missing?", maxDepth);
            return fail(nullptr, nullptr, MA_ERR_BAD_SYNTAX, parse_->line);
        }
        collectIfDue();
    }
}

int Parser::handleLine(std::string_view text)
{
    text = trimBlanks(text);
    if (text.empty() || text.front() == '#') {
        return 0;
    }
    if (text.front() == '<') {
        if (text.back() != '>') {
            mprError("Block line \"%.*s\" lacks its closing \">\"", static_cast<int>(text.size()), text.data());
            return fail(nullptr, nullptr, MA_ERR_BAD_SYNTAX, parse_->line);
        }
        text = trimBlanks(text.substr(0, text.size() - 1));
    }
    size_t split = 0;
    while (split < text.size() && !isBlank(text[split]))
        split++;
    std::string_view key = text.substr(0, split);
    std::string_view rest = trimBlanks(text.substr(split));

    MaState *state = parse_->top->current;
    char *keyText = cloneText(key);
    char *value = cloneText(rest);
    if (!keyText || !value) {
        mprError("Out of memory at line %d", fileLine(parse_->line));
        return fail(nullptr, nullptr, MA_ERR_MEMORY, parse_->line);
    }
    state->key = keyText;
    state->filename = parse_->filenameBlock;
    state->lineNumber = parse_->line;
    // A disabled block still sees block lines, so that its pushes and pops balance.
    auto handler = reinterpret_cast<MaDirective>(mprLookupKey(server_->pub.directives, keyText));
    if (!state->enabled && key.front() != '<') {
        if (!handler) {
            warnSkippedUnknown(key, keyText);
        }
        return 0;
    }
    if (!handler) {
        return unknown(state, key, keyText, value);
    }
    return dispatch(state, keyText, value, handler);
}

// True when the closing directive pairs with the block that opener opened.
bool closes(std::string_view closing, std::string_view opener)
{
    return closing.substr(0, 2) == "</" && opener.substr(0, 1) == "<" && closing.substr(2) == opener.substr(1);
}

int Parser::dispatch(MaState *state, const char *key, const char *value, MaDirective handler)
{
    MaState *before = parse_->top->current;
    std::string outer = parse_->dispatchKey;
    parse_->dispatchKey = key;
    parse_->depth++;
    int result = handler(state, key, value);
    parse_->depth--;
    parse_->dispatchKey = outer;
    if (result >= 0 && parse_->poppedAtTop) {
        mprError("\"%s>\" closes a block that was never opened", key);
        result = MA_ERR_BAD_SYNTAX;
    }
    parse_->poppedAtTop = false;
    if (result >= 0 && parse_->tooDeep) {
        mprError("Blocks are nested more than %d deep here; is a closing line missing?", maxDepth);
        result = MA_ERR_BAD_SYNTAX;
    }
    parse_->tooDeep = false;
    if (result >= 0 && parse_->depth == 0) {
        result = noteMisclosed(before, key);
    }
    return result < 0 ? fail(key, value, result, parse_->line) : 0;
}

int Parser::noteMisclosed(MaState *before, const char *key)
{
    // before was popped when the state now current is one of its ancestors. The
    // block the line closed is the outermost state it popped: a host loop's last
    // pass pops the host's block and its own, whichever line opened the host's.
    MaState *current = parse_->top->current;
    int levels = stateImplOf(before)->depth - stateImplOf(current)->depth;
    if (levels < 1 || parse_->misclosed.line) {
        return 0;
    }
    MaState *outermost = before;
    for (int i = 1; i < levels && outermost->prev; i++)
        outermost = outermost->prev;
    bool popped = outermost->prev == current;
    StateImpl *block = stateImplOf(outermost);
    const char *opener = block->lineKey ? block->lineKey : block->openKey;
    if (!popped || !opener || closes(key, opener) || parse_->misclosed.line) {
        return 0;
    }
    try {
        parse_->misclosed = {parse_->line, key, opener, block->openLine};
    } catch (const std::bad_alloc &) {
        // Without the note the end of the file would blame another block than the one left open.
        mprError("Out of memory at line %d", fileLine(parse_->line));
        return MA_ERR_MEMORY;
    }
    return 0;
}

int Parser::unknown(MaState *state, std::string_view key, const char *keyText, const char *value)
{
    if (!isPrintableName(key.substr(key.front() == '<' ? 1 : 0))) {
        mprError("\"%s\" is not a directive name", keyText);
        return fail(keyText, value, MA_ERR_BAD_SYNTAX, parse_->line);
    }
    bool closing = key.substr(0, 2) == "</";
    if (const ModuleHint *hint = moduleHintFor(server_, key)) {
        if (state->enabled) {
            return unknownOfModule(key, keyText, value, *hint);
        }
        warnSkippedUnknown(key, keyText);
    }
    if (state->enabled) {
        recordApplied(state, keyText, value, 0, {parse_->filename.c_str(), parse_->line, nullptr, 0, 0});
        // The real server knows many directives that this one does not: only a near miss is worth a word.
        if (!closing) {
            std::string near = closestDirective(server_->pub.directives, key);
            if (!near.empty()) {
                mprWarn("Unknown directive \"%s\"; did you mean \"%s\"?", keyText, near.c_str());
            } else {
                try {
                    server_->records.uncheckedLines.push_back(parse_->line);
                } catch (const std::bad_alloc &) {
                    mprError("Out of memory at line %d", fileLine(parse_->line));
                    return fail(keyText, value, MA_ERR_MEMORY, parse_->line);
                }
            }
        }
    }
    if (closing) {
        StateImpl *open = stateImplOf(state);
        if (!state->prev) {
            mprError("\"%s>\" closes a block that was never opened", keyText);
            return fail(keyText, value, MA_ERR_BAD_SYNTAX, parse_->line);
        }
        std::string_view opened = open->openKey ? std::string_view(open->openKey) : std::string_view();
        if (opened.substr(0, 1) != "<" || opened.substr(1) != key.substr(2)) {
            mprError("\"%s>\" does not close \"%s>\" opened at line %d", keyText, open->openKey ? open->openKey : "",
                     fileLine(open->openLine));
            return fail(keyText, value, MA_ERR_BAD_SYNTAX, parse_->line);
        }
        maPopState(state);
        return 0;
    }
    if (key.front() == '<' && !maPushState(state)) {
        mprError("Out of memory at line %d", fileLine(parse_->line));
        return fail(keyText, value, MA_ERR_MEMORY, parse_->line);
    }
    return 0;
}

int Parser::checkBalanceAtEnd()
{
    MaState *open = parse_->top->current;
    if (open == parse_->top) {
        return 0;
    }
    if (parse_->misclosed.line) {
        // The block the user left open is the one that another block's closing line closed.
        const ParseContext::Misclosed &mis = parse_->misclosed;
        mprError("\"%s>\" opened at line %d is not closed at the end of the file", mis.opener.c_str(),
                 fileLine(mis.openLine));
        logNote("\"%s>\" at line %d closed it instead of its own block", mis.closing.c_str(), fileLine(mis.line));
        return fail(mis.opener.c_str(), nullptr, MA_ERR_BAD_SYNTAX, mis.openLine);
    }
    StateImpl *block = stateImplOf(open);
    // A block that a module's directive opened through the server is named by the line that opened it.
    const char *opener = block->lineKey ? block->lineKey : block->openKey;
    mprError("\"%s>\" opened at line %d is not closed at the end of the file", opener ? opener : "<",
             fileLine(block->openLine));
    if (opener) {
        std::string_view name(opener);
        logNote("close it with \"</%.*s>\" before the end of the file", static_cast<int>(name.size() - 1),
                name.data() + 1);
    }
    return fail(opener, nullptr, MA_ERR_BAD_SYNTAX, block->openLine);
}

// A directive named like a module's (as the runner told) that no module defines: the
// line fails, as it would where the module is loaded but the name is wrong.
int Parser::unknownOfModule(std::string_view key, const char *keyText, const char *value, const ModuleHint &hint)
{
    std::string near = closestDirective(server_->pub.directives, key);
    if (near.empty()) {
        mprError("Unknown directive \"%s\"", keyText);
    } else {
        mprError("Unknown directive \"%s\"; did you mean \"%s\"?", keyText, near.c_str());
    }
    bool moduleLoaded = false;
    for (MprKey *entry = mprGetNextKey(server_->pub.directives, nullptr); entry && !moduleLoaded;
         entry = mprGetNextKey(server_->pub.directives, entry)) {
        moduleLoaded = hasDirectivePrefix(entry->key, hint.prefix);
    }
    if (!moduleLoaded && hint.loadLine.empty()) {
        logNote("no module that defines %s directives is loaded above this line; load it with LoadModule before the "
                "first of them",
                hint.prefix.c_str());
    } else if (!moduleLoaded) {
        logNote("no module that defines %s directives is loaded above this line; add \"%s\" before the first of them",
                hint.prefix.c_str(), hint.loadLine.c_str());
    }
    return fail(keyText, value, MA_ERR_UNKNOWN, parse_->line);
}

// A line of a block that does not apply is not read, so a misspelt module
// directive there would fail only where the block applies.
void Parser::warnSkippedUnknown(std::string_view key, const char *keyText)
{
    if (!moduleHintFor(server_, key)) {
        return;
    }
    std::string near = closestDirective(server_->pub.directives, key);
    std::string suggestion = near.empty() ? "" : "; did you mean \"" + near + "\"?";
    mprWarn("Unknown directive \"%s\" in a block that does not apply here, where the line is not read; it fails "
            "where the block applies%s",
            keyText, suggestion.c_str());
}

// Restores what a parse set up, whatever way it ends.
struct ParseScope {
    ServerImpl *server;
    ParseContext *parse;
    ~ParseScope()
    {
        closeConfigFile(parse->file);
        server->parse = nullptr;
        setActiveParse(nullptr);
        mprCollect();
    }
};

// What a user can do about a configuration file that cannot be opened.
const char *whyUnreadable(const char *path)
{
    if (!platform::pathExists(path)) {
        return "there is no such file; check the path";
    }
    if (platform::isDirectory(path)) {
        return "it is a folder; name the configuration file inside it";
    }
    if (!platform::isRegularFile(path)) {
        return "it is not a regular file but a pipe or a device; name a configuration file";
    }
    return "it cannot be read; check its permissions";
}

}  // namespace
}  // namespace qx

int maParseConfig(MaServer *handle, const char *path)
{
    if (!handle || !path) {
        return MA_ERR_BAD_ARGS;
    }
    qx::ServerImpl *server = qx::implOf(handle);
    if (qx::activeParse()) {
        return MA_ERR_BAD_STATE;  // a handler may not start another parse
    }
    server->records.reset();
    qx::ParseContext parse{};
    try {
        parse.server = server;
        parse.filename = path;
        parse.confDir = qx::absoluteDirOf(path);
    } catch (const std::bad_alloc &) {
        mprError("Out of memory starting to parse \"%s\"", path);
        return MA_ERR_MEMORY;
    }
    // Relative paths made absolute against another folder would be quietly wrong.
    if (parse.confDir.empty()) {
        mprError("Out of memory starting to parse \"%s\"", path);
        return MA_ERR_MEMORY;
    }
    server->parse = &parse;
    qx::setActiveParse(&parse);
    int opened = qx::openConfigFile(path, &parse.file);
    qx::ParseScope scope{server, &parse};
    if (opened == MA_ERR_MEMORY) {
        mprError("Out of memory opening configuration file \"%s\"", path);
        return MA_ERR_MEMORY;
    }
    if (opened < 0) {
        mprError("Cannot open configuration file \"%s\": %s", path, qx::whyUnreadable(path));
        server->records.unreadable = true;
        return MA_ERR_CANT_READ;
    }
    parse.filenameBlock = sclone(path);
    parse.top = parse.filenameBlock ? qx::createTopState(server, &parse) : nullptr;
    if (!parse.top) {
        mprError("Out of memory starting to parse \"%s\"", path);
        return MA_ERR_MEMORY;
    }
    server->home = parse.confDir;
    qx::HostEntry &level = server->records.server;
    try {
        level.record.home = server->records.keep(parse.confDir);
    } catch (const std::bad_alloc &) {
        mprError("Out of memory starting to parse \"%s\"", path);
        return MA_ERR_MEMORY;
    }
    int result = qx::Parser(server, &parse).run();
    // A loop the parse stopped in has an unknown number of passes; one it read to the end has not.
    parse.lines.finish(server->records.failed && !parse.reachedEnd);
    server->records.placeLines(parse.lines);
    return result;
}
