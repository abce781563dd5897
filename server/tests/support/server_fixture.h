// A fresh folder and a fresh server per test, configuration files written to
// disk, and readable views of what a parse amounted to.
#ifndef QXSERVER_TESTS_SERVER_FIXTURE_H
#define QXSERVER_TESTS_SERVER_FIXTURE_H

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <qxserver/runner.h>
#include <qxserver/server.h>
#include <qxtest/files.h>

namespace qxtest {

// "error: message", "warning: message" or "trace 7: message".
std::string describe(const MaLogRecord &record);

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path path(const std::string &name) const { return dir_ / name; }
    std::string pathText(const std::string &name) const { return path(name).string(); }
    // The folder as the server writes it when it joins a name to it.
    std::string joined(const std::string &name) const;
    void write(const std::string &name, const std::string &bytes) const { writeFile(path(name), bytes); }

    // Writes text to "server.conf" and parses it; maParseConfig's result.
    int parse(const std::string &text);

    std::vector<std::string> log() const;
    std::vector<std::string> listens() const;
    // name=value of each directive the host (or the server level, -1) received.
    std::vector<std::string> applied(int host) const;
    std::string failure() const;  // "directive result line", or "" when none

    MaServer *server_ = nullptr;
    std::unique_ptr<TempDir> folder_;
    std::filesystem::path dir_;  // folder_'s path
};

}  // namespace qxtest

#endif
