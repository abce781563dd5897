// The fixture of the qxini command's tests: a fresh folder of fixtures for
// each test and the built command run on them through the shell.
#ifndef QXINI_TESTS_FIXTURE_H
#define QXINI_TESTS_FIXTURE_H

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <qxtest/command.h>
#include <qxtest/files.h>

namespace qxini_tests {

class Qxini : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::make_unique<qxtest::TempDir>("qxini-cmd");
        dir_ = folder_->path();
        // ctest runs the tests in the build folder, whose bin holds the command.
        exe_ = std::filesystem::absolute(std::filesystem::path("bin") / "qxini");
#ifdef _WIN32
        exe_ += ".exe";
#endif
        ASSERT_TRUE(std::filesystem::exists(exe_)) << exe_;
    }
    void TearDown() override { folder_.reset(); }

    std::string file(const std::string &name, const std::string &bytes) {
        qxtest::writeFile(dir_ / name, bytes);
        return path(name);
    }
    std::string path(const std::string &name) const { return (dir_ / name).string(); }
    std::string read(const std::string &name) const { return qxtest::readFile(dir_ / name); }

    qxtest::Outcome run(const std::string &arguments) { return qxtest::runCommand(exe_, arguments, dir_); }

    std::unique_ptr<qxtest::TempDir> folder_;

    std::filesystem::path dir_;  // folder_'s path
    std::filesystem::path exe_;
};

}  // namespace qxini_tests

#endif
