// The collector over many blocks of each small size: blocks spread over many
// slabs, kept only through managed blocks or freed, their room given out again,
// managers that allocate while they are freed, and pointers that are not the
// start of a live block.
#include <cstring>
#include <ostream>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include <qxserver/runner.h>
#include <qxserver/server.h>

#include "block_pool.h"
#include "qxtest/case_name.h"
#include "support/collector_fixture.h"

namespace {

using qx::BlockPool;

// What the managers saw, by block; a manager has no other place to tell it.
struct Seen {
    std::unordered_map<const void *, int> marks;
    std::unordered_map<const void *, int> frees;
};
Seen seen;

int timesSeen(const std::unordered_map<const void *, int> &calls, const void *block)
{
    auto found = calls.find(block);
    return found == calls.end() ? 0 : found->second;
}

// A block whose first word points at a block it holds, which its manager marks.
void holdingManager(void *block, int flags)
{
    if (flags & MPR_MANAGE_MARK) {
        seen.marks[block]++;
        mprMarkBlock(*static_cast<void **>(block));
    }
    if (flags & MPR_MANAGE_FREE) {
        seen.frees[block]++;
    }
}

char *newBlock(size_t size, bool managed)
{
    if (!managed) {
        return static_cast<char *>(mprAllocMem(size, 0));
    }
    void *block = mprAllocMem(size, MPR_ALLOC_MANAGER | MPR_ALLOC_ZERO);
    return block ? static_cast<char *>(mprSetManager(block, holdingManager)) : nullptr;
}

void hold(char *holder, const void *held)
{
    std::memcpy(holder, &held, sizeof held);
}

// The bytes of a block past its held pointer, filled from a seed.
size_t fillStart(bool managed)
{
    return managed ? sizeof(void *) : 0;
}

void fill(char *block, size_t size, bool managed, unsigned seed)
{
    for (size_t i = fillStart(managed); i < size; i++) {
        block[i] = static_cast<char>(seed * 31 + i);
    }
}

bool filled(const char *block, size_t size, bool managed, unsigned seed)
{
    for (size_t i = fillStart(managed); i < size; i++) {
        if (block[i] != static_cast<char>(seed * 31 + i)) {
            return false;
        }
    }
    return true;
}

// Blocks enough for slabs of blocks of size, with the last one partly used.
size_t blocksForSlabs(size_t size, size_t slabs)
{
    return slabs * BlockPool::slabBytes / BlockPool::classBytes(size) + 5;
}

class CollectorScaleTest : public qxtest::CollectedServerTest {
protected:
    void SetUp() override
    {
        seen = {};
        CollectedServerTest::SetUp();
    }
};

// A kind of block: its size and whether it has a manager.
struct BlockCase {
    const char *name;
    size_t size;
    bool managed;
};

void PrintTo(const BlockCase &c, std::ostream *out)
{
    *out << c.name;
}

class ScaleCases : public CollectorScaleTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(ScaleCases, KeepsWhatManagedBlocksReachFreesTheRestAndGivesItsRoomOut)
{
    const BlockCase &c = GetParam();
    const size_t n = blocksForSlabs(c.size, 4);
    std::vector<char *> blocks;
    for (size_t i = 0; i < n; i++) {
        char *block = newBlock(c.size, c.managed);
        ASSERT_NE(block, nullptr) << i;
        fill(block, c.size, c.managed, static_cast<unsigned>(i));
        blocks.push_back(block);
    }
    // Every third block, spread over every slab and word of bits, is kept. A
    // managed one is reached along a chain of managed blocks from a rooted
    // anchor; plain ones from a rooted list.
    auto kept = [](size_t i) { return i % 3 == 0; };
    char *anchor = newBlock(16, true);
    MprList *list = mprCreateList(-1, 0);
    ASSERT_TRUE(anchor && list);
    mprAddRoot(c.managed ? static_cast<void *>(anchor) : static_cast<void *>(list));
    std::unordered_set<const void *> keptBlocks, freedBlocks;
    char *last = anchor;
    for (size_t i = 0; i < n; i++) {
        if (kept(i)) {
            if (c.managed) {
                hold(last, blocks[i]);
                last = blocks[i];
            } else {
                ASSERT_GE(mprAddItem(list, blocks[i]), 0);
            }
            keptBlocks.insert(blocks[i]);
        } else {
            if (c.managed) {
                hold(blocks[i], blocks[(i + 1) % n]);  // a dead block holding a live or a dead one
            }
            freedBlocks.insert(blocks[i]);
        }
    }
    const int64_t keptCount = static_cast<int64_t>(keptBlocks.size());
    EXPECT_EQ(mprGetBlockCount(), baseline_ + static_cast<int64_t>(n) + 2);

    mprCollect();
    EXPECT_EQ(mprGetBlockCount(), baseline_ + keptCount + 1) << "the kept blocks and their anchor or list";
    size_t damaged = 0, wrongCalls = 0;
    for (size_t i = 0; i < n; i++) {
        if (kept(i)) {
            damaged += !filled(blocks[i], c.size, c.managed, static_cast<unsigned>(i));
        }
        if (c.managed) {
            wrongCalls += timesSeen(seen.frees, blocks[i]) != (kept(i) ? 0 : 1);
            wrongCalls += timesSeen(seen.marks, blocks[i]) != (kept(i) ? 1 : 0);
        }
    }
    EXPECT_EQ(damaged, 0u);
    EXPECT_EQ(wrongCalls, 0u) << "each kept block marked once, each other one freed once";

    // New blocks take the freed room and none of the kept blocks'.
    seen = {};
    std::vector<char *> fresh;
    size_t onKept = 0, onFreed = 0;
    for (size_t i = 0; i < freedBlocks.size(); i++) {
        char *block = newBlock(c.size, c.managed);
        ASSERT_NE(block, nullptr) << i;
        fill(block, c.size, c.managed, static_cast<unsigned>(i + 7));
        onKept += keptBlocks.count(block);
        onFreed += freedBlocks.count(block);
        fresh.push_back(block);
    }
    EXPECT_EQ(onKept, 0u);
    // Only a slab is asked to give freed room out again: the C allocator
    // (every block's, under AddressSanitizer) holds it back on purpose.
    if (BlockPool::pooled(c.size)) {
        EXPECT_EQ(onFreed, fresh.size()) << "a slab gives out its freed blocks before it takes a new slab";
    }
    for (size_t i = 0; i < n; i += 3) {
        damaged += !filled(blocks[i], c.size, c.managed, static_cast<unsigned>(i));
    }
    EXPECT_EQ(damaged, 0u);

    mprCollect();
    EXPECT_EQ(mprGetBlockCount(), baseline_ + keptCount + 1) << "the new blocks are reached from nothing";
    if (c.managed) {
        for (char *block : fresh) {
            wrongCalls += timesSeen(seen.frees, block) != 1;
        }
        EXPECT_EQ(wrongCalls, 0u);
    }

    mprRemoveRoot(c.managed ? static_cast<void *>(anchor) : static_cast<void *>(list));
    mprCollect();
    EXPECT_EQ(mprGetBlockCount(), baseline_);
    if (c.managed) {
        for (size_t i = 0; i < n; i += 3) {
            wrongCalls += timesSeen(seen.frees, blocks[i]) != 1;
        }
        EXPECT_EQ(wrongCalls, 0u);
    }
}

// Blocks of up to 512 bytes come in size classes of 16 bytes.
const BlockCase scaleCases[] = {
    {"OneByte", 1, false},
    {"Smallest", 16, false},
    {"SmallestManaged", 16, true},
    {"BetweenClasses", 40, false},
    {"BetweenClassesManaged", 72, true},
    {"Middle", 256, false},
    {"MiddleManaged", 200, true},
    {"LargestInASlab", 512, false},
    {"LargestInASlabManaged", 512, true},
    {"TooLargeForASlabManaged", 513, true},
};

INSTANTIATE_TEST_SUITE_P(Sizes, ScaleCases, ::testing::ValuesIn(scaleCases), qxtest::CaseName());

// What the allocating manager makes when it is freed, and what it made.
struct Making {
    const BlockCase *kind = nullptr;
    std::vector<char *> made;
};
Making making;

void allocatingManager(void *block, int flags)
{
    if (flags & MPR_MANAGE_FREE) {
        seen.frees[block]++;
        char *made = newBlock(making.kind->size, making.kind->managed);
        if (made) {
            fill(made, making.kind->size, making.kind->managed, static_cast<unsigned>(making.made.size()));
        }
        making.made.push_back(made);
    }
}

class MadeInASweep : public CollectorScaleTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(MadeInASweep, WhatAManagerAllocatesWhileItIsFreedOutlivesTheSweep)
{
    const BlockCase &c = GetParam();
    making = {&c, {}};
    // Slabs full of dying blocks, so what their managers make needs new slabs.
    constexpr size_t dyingSize = 48;
    const size_t n = blocksForSlabs(dyingSize, 4);
    std::unordered_set<const void *> dying;
    for (size_t i = 0; i < n; i++) {
        void *block = mprAllocMem(dyingSize, MPR_ALLOC_MANAGER | MPR_ALLOC_ZERO);
        ASSERT_NE(block, nullptr);
        mprSetManager(block, allocatingManager);
        dying.insert(block);
    }
    mprCollect();
    ASSERT_EQ(making.made.size(), n) << "every dying block was told once";
    EXPECT_EQ(mprGetBlockCount(), baseline_ + static_cast<int64_t>(n)) << "what the managers made is kept";
    size_t missing = 0, onDying = 0, damaged = 0;
    for (size_t i = 0; i < n; i++) {
        char *made = making.made[i];
        missing += made == nullptr;
        onDying += dying.count(made);
        damaged += made && !filled(made, c.size, c.managed, static_cast<unsigned>(i));
    }
    EXPECT_EQ(missing, 0u);
    EXPECT_EQ(onDying, 0u);
    EXPECT_EQ(damaged, 0u);

    // Blocks of the same kind now take the freed room, not the made blocks'.
    std::unordered_set<const void *> madeBlocks(making.made.begin(), making.made.end());
    size_t onMade = 0;
    for (size_t i = 0; i < n; i++) {
        char *block = newBlock(c.size, c.managed);
        ASSERT_NE(block, nullptr);
        fill(block, c.size, c.managed, static_cast<unsigned>(i + 3));
        onMade += madeBlocks.count(block);
    }
    EXPECT_EQ(onMade, 0u);
    for (size_t i = 0; i < n; i++) {
        damaged += !filled(making.made[i], c.size, c.managed, static_cast<unsigned>(i));
    }
    EXPECT_EQ(damaged, 0u);

    // Reached from nothing, the made blocks go at the next collection.
    mprCollect();
    EXPECT_EQ(mprGetBlockCount(), baseline_);
    if (c.managed) {
        size_t wrongFrees = 0;
        for (char *made : making.made) {
            wrongFrees += timesSeen(seen.frees, made) != 1;
        }
        EXPECT_EQ(wrongFrees, 0u);
    }
}

class MadeAtTheEnd : public CollectorScaleTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(MadeAtTheEnd, WhatAManagerAllocatesWhileTheLastServerGoesIsFreedToo)
{
    const BlockCase &c = GetParam();
    making = {&c, {}};
    constexpr size_t dyingSize = 48;
    const size_t n = blocksForSlabs(dyingSize, 4);
    MprList *list = mprCreateList(-1, 0);
    ASSERT_NE(list, nullptr);
    mprAddRoot(list);
    for (size_t i = 0; i < n; i++) {
        void *block = mprAllocMem(dyingSize, MPR_ALLOC_MANAGER | MPR_ALLOC_ZERO);
        ASSERT_NE(block, nullptr);
        mprSetManager(block, allocatingManager);
        ASSERT_GE(mprAddItem(list, block), 0);
    }
    maDestroyServer(server_);
    server_ = nullptr;
    ASSERT_EQ(making.made.size(), n) << "every block was told once";
    if (c.managed) {
        size_t wrongFrees = 0;
        for (char *made : making.made) {
            wrongFrees += timesSeen(seen.frees, made) != 1;
        }
        EXPECT_EQ(wrongFrees, 0u) << "each block made meanwhile was told once too";
    }
    // What they made went with the rest: AddressSanitizer's leak check sees to the large ones.
    EXPECT_EQ(mprGetBlockCount(), 0);
    server_ = maCreateServer();
}

const BlockCase madeCases[] = {
    {"SameClassPlain", 48, false},
    {"OtherClassManaged", 96, true},
    // A class the walks pass before the dying blocks' class.
    {"EarlierClassManaged", 16, true},
    {"TooLargeForASlab", 1000, true},
};
// A block of the dying blocks' own class and kind needs a new slab in the
// middle of the walk over that class's slabs, which moves the list of them.
const BlockCase sameClassAndKind[] = {{"SameClassAndKind", 48, true}};

INSTANTIATE_TEST_SUITE_P(Kinds, MadeInASweep, ::testing::ValuesIn(madeCases), qxtest::CaseName());
INSTANTIATE_TEST_SUITE_P(NewSlabDuringTheWalk, MadeInASweep, ::testing::ValuesIn(sameClassAndKind), qxtest::CaseName());
// The last free tells and frees what the managers allocate meanwhile, of every
// kind, a new slab of the class being walked among them.
INSTANTIATE_TEST_SUITE_P(KindsAndNewSlabDuringTheWalk, MadeAtTheEnd,
                         ::testing::Values(madeCases[0], madeCases[1], madeCases[2], madeCases[3], sameClassAndKind[0]),
                         qxtest::CaseName());

struct PointerCase {
    const char *name;
    size_t size;
    size_t offset;      // into the block
    bool freedAlready;  // the pointer is to a block an earlier collection freed
};

void PrintTo(const PointerCase &c, std::ostream *out)
{
    *out << c.name;
}

class PointerCases : public CollectorScaleTest, public ::testing::WithParamInterface<PointerCase> {};

TEST_P(PointerCases, APointerThatIsNotALiveBlockStartKeepsNothing)
{
    const PointerCase &c = GetParam();
    MprList *list = mprCreateList(-1, 0);
    ASSERT_NE(list, nullptr);
    mprAddRoot(list);
    // A block of the same size the list does hold, so marking through it is seen to work.
    char *control = newBlock(c.size, true);
    char *target = newBlock(c.size, true);
    ASSERT_TRUE(control && target);
    ASSERT_GE(mprAddItem(list, control), 0);
    if (c.freedAlready) {
        mprCollect();
        ASSERT_EQ(timesSeen(seen.frees, target), 1);
    }
    ASSERT_GE(mprAddItem(list, target + c.offset), 0);
    mprCollect();
    EXPECT_EQ(timesSeen(seen.marks, target), 0) << "its manager must not run to mark";
    EXPECT_EQ(timesSeen(seen.frees, target), 1) << "freed once";
    EXPECT_EQ(timesSeen(seen.marks, control), c.freedAlready ? 2 : 1);
    EXPECT_EQ(timesSeen(seen.frees, control), 0);
    EXPECT_EQ(mprGetBlockCount(), baseline_ + 2) << "the list and the control block";
    mprRemoveRoot(list);
}

const PointerCase pointerCases[] = {
    {"AlignedInside", 48, 16, false},
    {"UnalignedInside", 48, 8, false},
    {"LastByte", 48, 47, false},
    {"AlignedInsideTheLargest", 512, 256, false},
    {"InsideALargeBlock", 1000, 16, false},
    {"FreedSlot", 48, 0, true},
    {"InsideAFreedSlot", 48, 16, true},
    {"FreedLargeBlock", 1000, 0, true},
};

INSTANTIATE_TEST_SUITE_P(Kinds, PointerCases, ::testing::ValuesIn(pointerCases), qxtest::CaseName());

}  // namespace
