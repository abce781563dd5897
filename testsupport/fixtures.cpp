// The failing allocator of the INI tests and fuzz targets.
#include "qxtest/fixtures.h"

#include <atomic>
#include <cstdlib>
#include <unordered_set>

#include "qxini/ini.h"

namespace qxtest {

namespace {

// Only one FailingAllocator is alive at a time; the hooks are plain functions.
std::int64_t failAt = 0;
std::int64_t calls = 0;
bool failedOnce = false;
std::unordered_set<void *> *live = nullptr;

bool shouldFail()
{
    ++calls;
    if (failAt != 0 && calls == failAt) {
        failedOnce = true;
        return true;
    }
    return false;
}

void *testAlloc(std::size_t size)
{
    if (shouldFail()) {
        return nullptr;
    }
    void *block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr) {
        live->insert(block);
    }
    return block;
}

void *testResize(void *block, std::size_t size)
{
    if (shouldFail()) {
        return nullptr;
    }
    // The old address is forgotten before realloc may free it, and taken back
    // when realloc fails, which leaves the block as it was.
    live->erase(block);
    void *moved = std::realloc(block, size == 0 ? 1 : size);
    if (moved != nullptr) {
        live->insert(moved);
    } else if (block != nullptr) {
        live->insert(block);
    }
    return moved;
}

void testRelease(void *block)
{
    live->erase(block);
    std::free(block);
}

}  // namespace

FailingAllocator::FailingAllocator(std::int64_t failAtCall)
{
    failAt = failAtCall;
    qxtest::calls = 0;
    failedOnce = false;
    live = new std::unordered_set<void *>();
    static const IniAllocator hooks{testAlloc, testResize, testRelease};
    iniSetAllocator(&hooks);
}

FailingAllocator::~FailingAllocator()
{
    // Blocks still held came from malloc, so the standard heap can release
    // them later; a leak shows in outstanding() and under LeakSanitizer.
    iniSetAllocator(nullptr);
    delete live;
    live = nullptr;
}

std::int64_t FailingAllocator::outstanding() const
{
    return static_cast<std::int64_t>(live->size());
}
bool FailingAllocator::failed() const
{
    return failedOnce;
}

}  // namespace qxtest
