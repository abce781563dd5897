// Runs the server stand-in over real configuration files in a fresh folder per
// test, with the module loaded by LoadModule, and reads back what the parse
// amounted to: the failure, the listens, the hosts, the log and the calls the
// module made of the server's own directives.
#ifndef QXCONF_TESTS_HARNESS_H
#define QXCONF_TESTS_HARNESS_H

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <qxserver/runner.h>
#include <qxserver/server.h>
#include <qxtest/files.h>

namespace qxtest {

struct LogLine {
    int kind;
    int level;
    std::string message;
    bool operator==(const LogLine &) const = default;
};
std::ostream &operator<<(std::ostream &out, const LogLine &line);

inline LogLine error(std::string message)
{
    return {MA_LOG_ERROR, 0, std::move(message)};
}
inline LogLine warning(std::string message)
{
    return {MA_LOG_WARNING, 0, std::move(message)};
}
inline LogLine trace(std::string message)
{
    return {MA_LOG_TRACE, 7, std::move(message)};
}

// A server directive as the module (or the file) called it.
struct Call {
    std::string name;
    std::string value;  // "<none>" for a null argument
    bool operator==(const Call &) const = default;
};
std::ostream &operator<<(std::ostream &out, const Call &call);

// What a wrapped server directive does instead of, or before, calling through.
struct Script {
    int failOnCall = 0;  // 1-based call that returns result instead; 0: none
    int result = 0;
    bool always = false;       // every call returns result, the original is not called
    bool callThrough = false;  // the scripted call runs the original first, then returns result
};

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path path(const std::string &name) const { return dir_ / name; }
    std::string pathText(const std::string &name) const;
    void write(const std::string &name, const std::string &text) const;
    std::string read(const std::string &name) const;

    // Parses "server.conf": the LoadModule line, then body. Returns maParseConfig's result.
    int parse(const std::string &body);

    // Records every call of the directive and calls through to the server's own
    // handler (or does what script says).
    void wrap(const std::string &name, Script script = {});
    // Makes the server's directive undefined.
    void undefine(const std::string &name);

    std::vector<LogLine> log(bool withTraces = true) const;
    // The log lines of the given kind.
    std::vector<LogLine> logOf(int kind) const;
    bool logged(const LogLine &line) const;
    std::vector<std::string> listens() const;
    std::vector<std::string> hostEndpoints() const;
    // Values of the directives named name that the host (index) or the server level (-1) got.
    std::vector<std::string> applied(int host, const std::string &name) const;
    int failureResult() const;
    std::string failureDirective() const;

    const std::vector<Call> &calls() const;

    MaServer *server_ = nullptr;
    std::unique_ptr<TempDir> folder_;
    std::filesystem::path dir_;  // folder_'s path
};

}  // namespace qxtest

#endif
