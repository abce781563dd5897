// Fixtures of the INI tests and fuzz targets: a fresh folder per test with real
// files in it (qxtest/files.h), and an allocator that fails on demand and
// counts what is still held.
#ifndef QXTEST_FIXTURES_H
#define QXTEST_FIXTURES_H

#include <cstdint>
#include <filesystem>
#include <string>

#include "qxtest/files.h"

namespace qxtest {

// Replaces the library's allocator while alive. The Nth allocation or resize
// from the start (1-based) fails when failAt is set; 0 never fails.
class FailingAllocator {
public:
    explicit FailingAllocator(std::int64_t failAt = 0);
    ~FailingAllocator();
    FailingAllocator(const FailingAllocator &) = delete;
    FailingAllocator &operator=(const FailingAllocator &) = delete;

    // Blocks handed out (or moved by a resize) while it is alive and not yet
    // released; blocks made before it do not count, even when released now.
    std::int64_t outstanding() const;
    // Whether the planned failure has happened.
    bool failed() const;
};

}  // namespace qxtest

#endif
