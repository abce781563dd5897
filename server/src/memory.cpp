/*
 * Collected memory: a precise mark-and-sweep collector. Every block carries a
 * header with its manager; a registry of live blocks lets mprMarkBlock ignore
 * pointers that are not collected blocks (function pointers, static text).
 * Marking uses an explicit stack, so deep structures cannot overflow it.
 */
#include "memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace qx {
namespace {

struct alignas(16) BlockHeader {
    size_t size;
    MprManager manager;
    uint64_t markEpoch;
};

constexpr size_t minimumCollectBytes = 1 << 20;  // below this a collection is never due

struct Collector {
    std::unordered_set<const void *> blocks;
    std::unordered_set<const void *> roots;
    std::vector<const void *> markStack;
    RootMarker rootMarker = nullptr;
    CollectGuard collectGuard = nullptr;
    uint64_t epoch = 1;
    bool marking = false;
    size_t liveBytes = 0;
    size_t bytesAtLastCollect = 0;
    int64_t faultCountdown = 0;

    ~Collector() { freeAll(); }

    void freeAll();
};

Collector &collector()
{
    static Collector instance;
    return instance;
}

BlockHeader *headerOf(const void *block)
{
    return reinterpret_cast<BlockHeader *>(const_cast<char *>(static_cast<const char *>(block))) - 1;
}

void release(Collector &c, const std::vector<const void *> &dead)
{
    // Every manager hears of the free before any memory goes, so a manager
    // may still look at a neighbour that dies with it.
    for (const void *block : dead) {
        if (MprManager manager = headerOf(block)->manager) {
            manager(const_cast<void *>(block), MPR_MANAGE_FREE);
        }
    }
    for (const void *block : dead) {
        BlockHeader *header = headerOf(block);
        c.liveBytes -= header->size;
        c.blocks.erase(block);
        std::free(header);
    }
}

void Collector::freeAll()
{
    std::vector<const void *> dead(blocks.begin(), blocks.end());
    release(*this, dead);
    roots.clear();
    bytesAtLastCollect = liveBytes;
}

}  // namespace

bool isCollected(const void *block)
{
    return block && collector().blocks.count(block) != 0;
}

void setRootMarker(RootMarker marker) { collector().rootMarker = marker; }
void setCollectGuard(CollectGuard guard) { collector().collectGuard = guard; }

void collectIfDue()
{
    Collector &c = collector();
    size_t threshold = std::max(minimumCollectBytes, c.bytesAtLastCollect);
    if (c.liveBytes > c.bytesAtLastCollect + threshold) {
        mprCollect();
    }
}

void freeEverything() { collector().freeAll(); }

}  // namespace qx

using qx::collector;

void *mprAllocMem(size_t size, int)
{
    auto &c = collector();
    if (c.faultCountdown > 0 && --c.faultCountdown == 0) {
        return nullptr;
    }
    if (size > SIZE_MAX - sizeof(qx::BlockHeader)) {
        return nullptr;
    }
    // Blocks are always zeroed: a manager may run on a block before its owner filled it.
    auto *header = static_cast<qx::BlockHeader *>(std::calloc(1, sizeof(qx::BlockHeader) + size));
    if (!header) {
        return nullptr;
    }
    header->size = size;
    void *block = header + 1;
    try {
        c.blocks.insert(block);
    } catch (...) {
        std::free(header);
        return nullptr;
    }
    c.liveBytes += size;
    return block;
}

void *mprSetManager(void *block, MprManager manager)
{
    if (qx::isCollected(block)) {
        qx::headerOf(block)->manager = manager;
    }
    return block;
}

void mprMarkBlock(const void *block)
{
    auto &c = collector();
    if (!c.marking || !qx::isCollected(block)) {
        return;
    }
    qx::BlockHeader *header = qx::headerOf(block);
    if (header->markEpoch != c.epoch) {
        header->markEpoch = c.epoch;
        c.markStack.push_back(block);
    }
}

void mprAddRoot(const void *block)
{
    if (block) {
        collector().roots.insert(block);
    }
}

void mprRemoveRoot(const void *block) { collector().roots.erase(block); }

void mprCollect(void)
{
    auto &c = collector();
    // Inside a handler, fresh blocks are not reachable yet: collecting would free them.
    if (c.marking || (c.collectGuard && !c.collectGuard())) {
        return;
    }
    c.epoch++;
    c.marking = true;
    if (c.rootMarker) {
        c.rootMarker();
    }
    for (const void *root : c.roots) {
        mprMarkBlock(root);
    }
    while (!c.markStack.empty()) {
        const void *block = c.markStack.back();
        c.markStack.pop_back();
        if (MprManager manager = qx::headerOf(block)->manager) {
            manager(const_cast<void *>(block), MPR_MANAGE_MARK);
        }
    }
    c.marking = false;
    std::vector<const void *> dead;
    for (const void *block : c.blocks) {
        if (qx::headerOf(block)->markEpoch != c.epoch) {
            dead.push_back(block);
        }
    }
    qx::release(c, dead);
    c.bytesAtLastCollect = c.liveBytes;
}

int64_t mprGetBlockCount(void) { return static_cast<int64_t>(collector().blocks.size()); }

void mprSetAllocFault(int64_t nth) { collector().faultCountdown = nth > 0 ? nth : 0; }
