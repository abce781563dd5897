// Fixtures shared by the INI tests: a fresh folder per test with real files in
// it, and an allocator that fails on demand and counts what is still held.
#ifndef QXINI_TESTS_FIXTURES_H
#define QXINI_TESTS_FIXTURES_H

#include <cstdint>
#include <filesystem>
#include <string>

namespace qxtest {

// A new empty folder under the system's temporary folder, removed on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return path_; }
    // The full path of name inside the folder, as a narrow string.
    std::string file(const std::string &name) const;

private:
    std::filesystem::path path_;
};

// Writes bytes exactly as given (binary).
void writeFile(const std::string &path, const std::string &bytes);
// The file's bytes; empty when it cannot be read.
std::string readFile(const std::string &path);

// Replaces the library's allocator while alive. The Nth allocation or resize
// from the start (1-based) fails when failAt is set; 0 never fails.
class FailingAllocator {
public:
    explicit FailingAllocator(std::int64_t failAt = 0);
    ~FailingAllocator();
    FailingAllocator(const FailingAllocator &) = delete;
    FailingAllocator &operator=(const FailingAllocator &) = delete;

    // Allocations and resizes attempted so far (the failed one included).
    std::int64_t calls() const;
    // Blocks handed out and not yet released.
    std::int64_t outstanding() const;
    // Whether the planned failure has happened.
    bool failed() const;
};

}  // namespace qxtest

#endif
