// Temporary folders and whole files for the tests: each test works in a fresh
// folder of its own and builds its fixtures there as real files.
#ifndef QXTEST_FILES_H
#define QXTEST_FILES_H

#include <filesystem>
#include <string>

namespace qxtest {

// A new empty folder under the system's temporary folder, named after prefix;
// removed with everything in it on destruction.
class TempDir {
public:
    explicit TempDir(const std::string &prefix = "qx-test");
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return path_; }
    // The full path of name inside the folder, as a narrow string.
    std::string file(const std::string &name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Writes bytes exactly as given (binary), making missing parent folders first.
void writeFile(const std::filesystem::path &path, const std::string &bytes);
// The file's bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path &path);

}  // namespace qxtest

#endif
