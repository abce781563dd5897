// The module test harness: temp folders, the server's lifetime, wrapped
// directives and views of the parse.
#include "support/harness.h"

#include <qxconf/module_hint.h>
#include <qxtest/server_views.h>

namespace qxtest {
namespace {

// Puts a recording handler in place of chosen server directives, runs the parse, and turns the
// server's records into plain values that tests can compare. wrap() saves the server's handler and
// a script here; during the parse recordingHandler notes each call and then follows the script or
// the saved handler. Wrapping and undefining need the server made by SetUp and must come before
// parse(). The tables are shared by the whole process, so SetUp empties them for each test.
struct Wrapped {
    MaDirective original = nullptr;
    Script script;
    int count = 0;
};

// Directive handlers take no context, so the wrappers share one table keyed by
// the directive name, which is the key the handler receives.
std::map<std::string, Wrapped> wrapped;
// One list for all wrapped directives, so the order of calls between different directives is kept
// too.
std::vector<Call> recorded;

// The count goes up before it is compared, which makes failOnCall 1-based. With failOnCall 2 and
// result -3, the first call goes through, the second returns -3 and a third would go through
// again.
int recordingHandler(MaState *state, const char *key, const char *value)
{
    recorded.push_back({key, value ? value : "<none>"});
    // The reference stays valid if the original handler runs other wrapped directives, because
    // std::map does not move its entries on insertion.
    Wrapped &entry = wrapped[key];
    entry.count++;
    if (entry.script.always || (entry.script.failOnCall && entry.count == entry.script.failOnCall)) {
        // The original runs for its effects only; its result is dropped in favour of the scripted
        // one.
        if (entry.script.callThrough && entry.original) {
            entry.original(state, key, value);
        }
        return entry.script.result;
    }
    // A wrapped name that had no handler before succeeds with 0.
    return entry.original ? entry.original(state, key, value) : 0;
}

}  // namespace

std::ostream &operator<<(std::ostream &out, const LogLine &line)
{
    // Indexed by kind, so the order must follow the values of the MA_LOG constants.
    static const char *kinds[] = {"error", "warning", "trace"};
    return out << kinds[line.kind] << "(" << line.level << ") " << line.message;
}

std::ostream &operator<<(std::ostream &out, const Call &call)
{
    return out << call.name << " " << call.value;
}

void ModuleTest::SetUp()
{
    wrapped.clear();
    recorded.clear();
    folder_ = std::make_unique<TempDir>("qxconf-module");
    dir_ = folder_->path();
    server_ = maCreateServer();
    ASSERT_NE(server_, nullptr);
    // As qxconf tells it: a misspelt directive of the module fails its line.
    ASSERT_EQ(maAddModuleHint(server_, confDirectivePrefix, confLoadLine), 0);
    maSetModuleDir(server_, QX_MODULE_DIR);
}

// GoogleTest calls this even after a fatal failure in SetUp, when server_ may still be null. The
// server goes before the folder that holds its configuration.
void ModuleTest::TearDown()
{
    if (server_) {
        maDestroyServer(server_);
    }
    folder_.reset();
}

std::string ModuleTest::pathText(const std::string &name) const
{
    return path(name).string();
}

void ModuleTest::write(const std::string &name, const std::string &text) const
{
    writeFile(path(name), text);
}

std::string ModuleTest::read(const std::string &name) const
{
    return readFile(path(name));
}

// Each call overwrites server.conf, so one test can parse several bodies on the same server.
int ModuleTest::parse(const std::string &body)
{
    write("server.conf", std::string(confLoadLine) + "\n" + body);
    return maParseConfig(server_, pathText("server.conf").c_str());
}

// The original has to be looked up before the new handler takes its place. Wrap a name once per
// test: a second time would save recordingHandler as the original, and it would then call itself
// without end.
void ModuleTest::wrap(const std::string &name, Script script)
{
    Wrapped &entry = wrapped[name];
    entry.original = reinterpret_cast<MaDirective>(mprLookupKey(server_->directives, name.c_str()));
    entry.script = script;
    maAddDirective(server_, name.c_str(), recordingHandler);
}

// The key stays in the table with a null handler, which the module reports as an undefined
// directive.
void ModuleTest::undefine(const std::string &name)
{
    mprAddKey(server_->directives, name.c_str(), nullptr);
}

std::vector<LogLine> ModuleTest::log(bool withTraces) const
{
    std::vector<LogLine> lines;
    for (const MaLogRecord *record : logRecords(server_)) {
        if (withTraces || record->kind != MA_LOG_TRACE) {
            lines.push_back({record->kind, record->level, record->message ? record->message : ""});
        }
    }
    return lines;
}

// Reads the log with traces included, so MA_LOG_TRACE can be asked for as well.
std::vector<LogLine> ModuleTest::logOf(int kind) const
{
    std::vector<LogLine> lines;
    for (const LogLine &line : log()) {
        if (line.kind == kind) {
            lines.push_back(line);
        }
    }
    return lines;
}

// Kind, level and the whole message must match; part of a message is not enough.
bool ModuleTest::logged(const LogLine &line) const
{
    for (const LogLine &entry : log()) {
        if (entry == line) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> ModuleTest::listens() const
{
    return listenEndpoints(server_);
}

// A host without an endpoint gives an empty string, so positions still match the host index that
// applied() takes.
std::vector<std::string> ModuleTest::hostEndpoints() const
{
    std::vector<std::string> endpoints;
    for (int i = 0; i < maHostCount(server_); i++) {
        const char *endpoint = maHostAt(server_, i)->endpoint;
        endpoints.push_back(endpoint ? endpoint : "");
    }
    return endpoints;
}

std::vector<std::string> ModuleTest::applied(int host, const std::string &name) const
{
    const MaHostRecord *record = host < 0 ? maServerRecord(server_) : maHostAt(server_, host);
    std::vector<std::string> values;
    // A null record ends the loop at once and gives an empty list. Repeated directives each add a
    // value, in the record's order.
    for (int i = 0; record && i < record->directiveCount; i++) {
        if (name == record->directives[i].name) {
            values.push_back(record->directives[i].value ? record->directives[i].value : "<none>");
        }
    }
    return values;
}

// Gives 0 when the server holds no failure.
int ModuleTest::failureResult() const
{
    const MaFailure *failure = maGetFailure(server_);
    return failure ? failure->result : 0;
}

std::string ModuleTest::failureDirective() const
{
    const MaFailure *failure = maGetFailure(server_);
    return failure && failure->directive ? failure->directive : "";
}

// Refers to the shared list itself, so it grows with later parses and is emptied by the next
// SetUp.
const std::vector<Call> &ModuleTest::calls() const
{
    return recorded;
}

}  // namespace qxtest
