/*
 * Collected memory: a precise mark-and-sweep collector. Every block carries a
 * header with its manager; a registry of live blocks lets mprMarkBlock ignore
 * pointers that are not collected blocks (function pointers, static text) and
 * holds the mark bits. Marking uses an explicit stack, so deep structures
 * cannot overflow it.
 */
#include "memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "block_pool.h"
#include "block_table.h"

namespace qx {
namespace {

struct alignas(16) BlockHeader {
    size_t size;
    MprManager manager;
    int flags;  // as mprAllocMem was given them
};

// What a block not asked to be zeroed holds at first, so that a reader of memory
// it never wrote sees nonsense here as it would under a real server, not zeros.
constexpr unsigned char unzeroedPattern = 0xA5;

constexpr size_t minimumCollectBytes = 1 << 20;  // below this a collection is never due

struct Collector {
    BlockPool pool;
    BlockTable blocks;
    std::unordered_set<const void *> roots;
    std::vector<const void *> markStack;
    std::vector<const void *> dead;  // kept between collections so its room is reused
    RootMarker rootMarker = nullptr;
    CollectGuard collectGuard = nullptr;
    bool marking = false;
    bool sweeping = false;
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
    c.sweeping = true;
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
        c.pool.release(header, sizeof(BlockHeader) + header->size);
    }
    c.sweeping = false;
}

void Collector::freeAll()
{
    std::vector<const void *> all;
    try {
        all.reserve(blocks.size());
    } catch (...) {
        return;  // out of memory at the very end: the process's exit takes the blocks
    }
    blocks.takeAll(all);
    release(*this, all);
    blocks.clear();
    pool.clear();
    roots.clear();
    std::vector<const void *>().swap(dead);
    std::vector<const void *>().swap(markStack);
    bytesAtLastCollect = liveBytes;
}

}  // namespace

bool isCollected(const void *block)
{
    return collector().blocks.contains(block);
}

void setRootMarker(RootMarker marker)
{
    collector().rootMarker = marker;
}
void setCollectGuard(CollectGuard guard)
{
    collector().collectGuard = guard;
}

void collectIfDue()
{
    Collector &c = collector();
    size_t threshold = std::max(minimumCollectBytes, c.bytesAtLastCollect);
    if (c.liveBytes > c.bytesAtLastCollect + threshold) {
        mprCollect();
    }
}

void freeEverything()
{
    collector().freeAll();
}

}  // namespace qx

using qx::collector;

void *mprAllocMem(size_t size, int flags)
{
    auto &c = collector();
    if (c.faultCountdown > 0 && --c.faultCountdown == 0) {
        return nullptr;
    }
    if (size > SIZE_MAX - sizeof(qx::BlockHeader)) {
        return nullptr;
    }
    auto *header = static_cast<qx::BlockHeader *>(c.pool.allocate(sizeof(qx::BlockHeader) + size));
    if (!header) {
        return nullptr;
    }
    header->size = size;
    header->manager = nullptr;
    header->flags = flags;
    void *block = header + 1;
    std::memset(block, (flags & MPR_ALLOC_ZERO) ? 0 : qx::unzeroedPattern, size);
    if (!c.blocks.insert(block)) {
        c.pool.release(header, sizeof(qx::BlockHeader) + size);
        return nullptr;
    }
    c.liveBytes += size;
    return block;
}

void *mprSetManager(void *block, MprManager manager)
{
    if (!qx::isCollected(block)) {
        return block;
    }
    // A real runtime has no room for a manager in such a block; here the
    // mistake is refused and said, instead of working by luck.
    if (!(qx::headerOf(block)->flags & MPR_ALLOC_MANAGER)) {
        mprError("mprSetManager: the block was allocated without MPR_ALLOC_MANAGER; no manager is installed");
        return nullptr;
    }
    qx::headerOf(block)->manager = manager;
    return block;
}

void mprMarkBlock(const void *block)
{
    auto &c = collector();
    if (!c.marking || !c.blocks.mark(block)) {
        return;
    }
    try {
        c.markStack.push_back(block);
    } catch (...) {
        // No room to defer it: mark what it holds right away instead.
        if (MprManager manager = qx::headerOf(block)->manager) {
            manager(const_cast<void *>(block), MPR_MANAGE_MARK);
        }
    }
}

void mprAddRoot(const void *block)
{
    if (block) {
        collector().roots.insert(block);
    }
}

void mprRemoveRoot(const void *block)
{
    collector().roots.erase(block);
}

void mprCollect(void)
{
    auto &c = collector();
    // Inside a handler, fresh blocks are not reachable yet: collecting would free them.
    if (c.marking || c.sweeping || (c.collectGuard && !c.collectGuard())) {
        return;
    }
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
    bool roomForDead = true;
    try {
        c.dead.reserve(c.blocks.size());
    } catch (...) {
        roomForDead = false;
    }
    if (roomForDead) {
        c.blocks.takeUnmarked(c.dead);
        qx::release(c, c.dead);
        c.dead.clear();
    } else {
        // Out of memory even for the list of the dead: nothing is freed this time.
        c.blocks.clearMarks();
    }
    c.bytesAtLastCollect = c.liveBytes;
}

int64_t mprGetBlockCount(void)
{
    return static_cast<int64_t>(collector().blocks.size());
}

void mprSetAllocFault(int64_t nth)
{
    collector().faultCountdown = nth > 0 ? nth : 0;
}
