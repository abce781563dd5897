/*
 * Collected memory: a precise mark-and-sweep collector. Small blocks live in
 * slabs that hold their mark bits (block_pool.h); a larger block carries a
 * header with its manager, and a registry of those holds their mark bits.
 * Either way mprMarkBlock ignores pointers that are not collected blocks
 * (function pointers, static text). Marking uses an explicit stack, so deep
 * structures cannot overflow it.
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

// The header of a block too large for a slab, or of every block when nothing is pooled.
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
    BlockTable large;  // the blocks that have a header
    std::unordered_set<const void *> roots;
    struct Pending {
        const void *block;
        MprManager manager;
    };
    std::vector<Pending> markStack;  // marked blocks whose managers have yet to mark what they hold
    std::vector<const void *> dead;  // large ones; kept between collections so its room is reused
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

void releaseLarge(Collector &c, const std::vector<const void *> &dead)
{
    for (const void *block : dead) {
        BlockHeader *header = headerOf(block);
        c.liveBytes -= header->size;
        c.large.erase(block);
        std::free(header);
    }
}

// Tells the managers of dead[from] on.
void tellFree(const std::vector<const void *> &dead, size_t from = 0)
{
    for (size_t i = from; i < dead.size(); i++) {
        if (MprManager manager = headerOf(dead[i])->manager) {
            manager(const_cast<void *>(dead[i]), MPR_MANAGE_FREE);
        }
    }
}

void tellPooledFree(void *block, MprManager manager)
{
    manager(block, MPR_MANAGE_FREE);
}

// Frees the unmarked blocks: the large ones in dead, the pooled ones by their bits.
void sweep(Collector &c, const std::vector<const void *> &dead)
{
    c.sweeping = true;
    // Every manager hears of the free before any memory goes, so a manager
    // may still look at a neighbour that dies with it. What a manager
    // allocates meanwhile starts marked, so this sweep keeps it.
    c.pool.setMarkNew(true);
    tellFree(dead);
    c.pool.forEachUnmarkedManaged(tellPooledFree);
    releaseLarge(c, dead);
    c.liveBytes -= c.pool.sweep();
    c.pool.setMarkNew(false);
    c.sweeping = false;
}

void Collector::freeAll()
{
    std::vector<const void *> all;  // the blocks with a header
    try {
        all.reserve(large.size());
    } catch (...) {
        return;  // out of memory at the very end: the process's exit takes the blocks
    }
    large.takeAll(all);
    // Every manager hears of the free before any memory goes. What a manager
    // allocates meanwhile is told in a further round, until a round makes
    // nothing; no block is marked outside a collection, so a pooled block's
    // mark says it was told.
    sweeping = true;
    size_t told = 0;        // of all
    size_t registered = 0;  // all[registered] on are still in the registry
    for (;;) {
        const size_t blocksBefore = pool.size() + large.size();
        tellFree(all, told);
        told = all.size();
        pool.forEachUnmarkedManaged(tellPooledFree, true);
        // Nothing is freed yet, so the count grows exactly by what was made.
        if (pool.size() + large.size() == blocksBefore) {
            break;
        }
        const size_t made = large.size() - (all.size() - registered);
        if (made == 0) {
            continue;  // only pooled blocks, which the next walk finds
        }
        // The told ones leave the registry, so that it lists just the new ones.
        for (size_t i = registered; i < all.size(); i++) {
            large.erase(all[i]);
        }
        registered = all.size();
        try {
            all.reserve(all.size() + made);
        } catch (...) {
            break;  // out of memory: the process's exit takes the new ones
        }
        large.takeAll(all);
    }
    sweeping = false;
    // Every block goes: no registry entry needs removing one at a time.
    for (const void *block : all) {
        std::free(headerOf(block));
    }
    large.clear();
    pool.clear();
    roots.clear();
    std::vector<const void *>().swap(dead);
    std::vector<Collector::Pending>().swap(markStack);
    liveBytes = 0;
    bytesAtLastCollect = 0;
}

MprManager *managerSlotOf(Collector &c, const void *block, bool *collected)
{
    MprManager *pooled = c.pool.managerSlot(block, collected);
    if (*collected) {
        return pooled;
    }
    *collected = c.large.contains(block);
    if (!*collected || !(headerOf(block)->flags & MPR_ALLOC_MANAGER)) {
        return nullptr;
    }
    return &headerOf(block)->manager;
}

}  // namespace

bool isCollected(const void *block)
{
    Collector &c = collector();
    return c.pool.contains(block) || c.large.contains(block);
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
    void *block;
    size_t counted;
    if (qx::BlockPool::pooled(size)) {
        block = c.pool.allocate(size, (flags & MPR_ALLOC_MANAGER) != 0);
        if (!block) {
            return nullptr;
        }
        counted = qx::BlockPool::classBytes(size);
    } else {
        if (size > SIZE_MAX - sizeof(qx::BlockHeader)) {
            return nullptr;
        }
        auto *header = static_cast<qx::BlockHeader *>(std::malloc(sizeof(qx::BlockHeader) + size));
        if (!header) {
            return nullptr;
        }
        header->size = size;
        header->manager = nullptr;
        header->flags = flags;
        block = header + 1;
        if (!c.large.insert(block)) {
            std::free(header);
            return nullptr;
        }
        counted = size;
    }
    std::memset(block, (flags & MPR_ALLOC_ZERO) ? 0 : qx::unzeroedPattern, size);
    c.liveBytes += counted;
    return block;
}

void *mprSetManager(void *block, MprManager manager)
{
    bool collected = false;
    MprManager *slot = qx::managerSlotOf(collector(), block, &collected);
    if (!collected) {
        return block;
    }
    // A real runtime has no room for a manager in such a block; here the
    // mistake is refused and said, instead of working by luck.
    if (!slot) {
        mprError("mprSetManager: the block was allocated without MPR_ALLOC_MANAGER; no manager is installed");
        return nullptr;
    }
    *slot = manager;
    return block;
}

void mprMarkBlock(const void *block)
{
    auto &c = collector();
    if (!c.marking) {
        return;
    }
    MprManager manager = nullptr;
    int marked = c.pool.mark(block, &manager);
    if (marked < 0) {
        if (!c.large.mark(block)) {
            return;
        }
        manager = qx::headerOf(block)->manager;
    } else if (marked == 0) {
        return;
    }
    // A block without a manager holds nothing to mark.
    if (!manager) {
        return;
    }
    try {
        c.markStack.push_back({block, manager});
    } catch (...) {
        // No room to defer it: mark what it holds right away instead.
        manager(const_cast<void *>(block), MPR_MANAGE_MARK);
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
        qx::Collector::Pending next = c.markStack.back();
        c.markStack.pop_back();
        next.manager(const_cast<void *>(next.block), MPR_MANAGE_MARK);
    }
    c.marking = false;
    bool roomForDead = true;
    try {
        c.dead.reserve(c.large.size());
    } catch (...) {
        roomForDead = false;
    }
    if (roomForDead) {
        c.large.takeUnmarked(c.dead);
        qx::sweep(c, c.dead);
        c.dead.clear();
    } else {
        // Out of memory even for the list of the dead: nothing is freed this time.
        c.large.clearMarks();
        c.pool.clearMarks();
    }
    c.bytesAtLastCollect = c.liveBytes;
}

int64_t mprGetBlockCount(void)
{
    auto &c = collector();
    return static_cast<int64_t>(c.pool.size() + c.large.size());
}

void mprSetAllocFault(int64_t nth)
{
    collector().faultCountdown = nth > 0 ? nth : 0;
}
