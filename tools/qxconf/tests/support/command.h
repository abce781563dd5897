// Runs the built qxconf command in a fresh folder per test and reads back its
// exit status, stdout and stderr.
#ifndef QXCONF_TESTS_COMMAND_H
#define QXCONF_TESTS_COMMAND_H

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <qxtest/command.h>
#include <qxtest/files.h>

namespace qxtest {

namespace fs = std::filesystem;

// The file's text with carriage returns dropped, as the command's output is compared.
std::string readAll(const fs::path &path);

class QxconfTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes text as the file name in the test's folder; returns its path.
    std::string write(const std::string &name, const std::string &text);
    std::string conf(const std::string &text) { return write("server.conf", text); }
    // Runs qxconf with the arguments (a shell command line) in the test's folder.
    Outcome run(const std::string &arguments);

    // A name joined to the folder as the server joins it: the user's own separators are kept.
    std::string joined(const std::string &name) const
    {
        return dir_.string() + static_cast<char>(fs::path::preferred_separator) + name;
    }

    std::unique_ptr<TempDir> folder_;
    fs::path dir_;  // folder_'s path
    fs::path bin_;
};

}  // namespace qxtest

#endif
