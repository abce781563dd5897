// The collector: what it frees, what it keeps, the managers' flags, pointers
// that are not collected blocks, the static flags of hashes and lists, and the
// allocation fault hook.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include <qxserver/runner.h>
#include <qxserver/server.h>
#include <qxtest/files.h>

#include "support/collector_fixture.h"
#include "qxtest/case_name.h"

namespace {

// Checks the collector by counting what it tells a recording manager. A block from trackedBlock is
// left loose, rooted or stored in a container, a collection is run, and count then says how often
// the manager was called for it with a given flag. The calls are kept in this map under the
// block's address, outside collected memory, so they can be read after the block is gone. Block
// totals are compared with baseline_ to show that nothing else stayed behind. The fault tests arm
// a failing allocation before a step and look at what that step returns.
std::map<void *, std::vector<int>> managerCalls;

void recordingManager(void *block, int flags)
{
    managerCalls[block].push_back(flags);
}

void *trackedBlock()
{
    // The manager flag has to be given here: mprSetManager refuses a block allocated without it.
    // The result is held by nothing, so a caller that wants it to live must root or store it
    // before the next collection.
    void *block = mprAllocMem(16, MPR_ALLOC_MANAGER | MPR_ALLOC_ZERO);
    return block ? mprSetManager(block, recordingManager) : nullptr;
}

int count(void *block, int flags)
{
    int n = 0;
    for (int seen : managerCalls[block]) {
        // Compares the whole flags value, so a call that combined marking with another flag would
        // count for neither. A block without calls gets an empty entry from the lookup and gives
        // 0.
        n += seen == flags;
    }
    return n;
}

class CollectorTest : public qxtest::CollectedServerTest {
protected:
    void SetUp() override
    {
        // A freed address can be handed out again, so calls recorded by an earlier test would be
        // counted for a new block.
        managerCalls.clear();
        CollectedServerTest::SetUp();
    }
};

TEST_F(CollectorTest, FreesAnUnreachableBlockOnceAndKeepsARootedOne)
{
    void *lost = trackedBlock();
    void *kept = trackedBlock();
    ASSERT_TRUE(lost && kept);
    mprAddRoot(kept);
    // Counted after the root is added, which also shows that a root is no counted block of its
    // own.
    EXPECT_EQ(mprGetBlockCount(), baseline_ + 2);
    mprCollect();
    EXPECT_EQ(count(lost, MPR_MANAGE_FREE), 1);
    EXPECT_EQ(count(lost, MPR_MANAGE_MARK), 0);
    // The second collection gives the rooted block its second mark, and would show a second free
    // of the lost one.
    mprCollect();
    EXPECT_EQ(count(lost, MPR_MANAGE_FREE), 1) << "freed once only";
    EXPECT_EQ(count(kept, MPR_MANAGE_FREE), 0);
    EXPECT_EQ(count(kept, MPR_MANAGE_MARK), 2) << "marked at every collection";
    EXPECT_EQ(mprGetBlockCount(), baseline_ + 1);
    mprRemoveRoot(kept);
    mprCollect();
    EXPECT_EQ(count(kept, MPR_MANAGE_FREE), 1);
    EXPECT_EQ(mprGetBlockCount(), baseline_);
}

TEST_F(CollectorTest, OnlyABlockAskedToBeZeroedStartsAsZeros)
{
    constexpr size_t size = 48;
    auto allZero = [](const void *block) {
        const auto *bytes = static_cast<const unsigned char *>(block);
        return std::all_of(bytes, bytes + size, [](unsigned char b) { return b == 0; });
    };
    // Stricter than the opposite of allZero: one zero byte among the 48 is enough to fail, so the
    // allocator has to fill such memory with something else.
    auto noneZero = [](const void *block) {
        const auto *bytes = static_cast<const unsigned char *>(block);
        return std::none_of(bytes, bytes + size, [](unsigned char b) { return b == 0; });
    };
    // Later rounds may get memory that earlier rounds left filled with 0x5C, which fresh memory in
    // the first round cannot show.
    for (int round = 0; round < 3; round++) {
        void *raw = mprAllocMem(size, 0);
        ASSERT_NE(raw, nullptr);
        EXPECT_TRUE(noneZero(raw)) << "memory not asked to be zeroed must not pass for zeroed";
        mprCollect();  // raw is unreachable: its memory may serve the next block
        void *zeroed = mprAllocMem(size, MPR_ALLOC_ZERO);
        ASSERT_NE(zeroed, nullptr);
        EXPECT_TRUE(allZero(zeroed));
        std::memset(zeroed, 0x5C, size);  // dirty, for the next round's blocks
        mprCollect();
    }
}

TEST_F(CollectorTest, AManagerIsRefusedOnABlockAllocatedWithoutOne)
{
    void *plain = mprAllocMem(16, MPR_ALLOC_ZERO);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(mprSetManager(plain, recordingManager), nullptr);
    // Rooted for one collection and loose for the next, so that both the marking and the freeing
    // path meet the block.
    mprAddRoot(plain);
    mprCollect();
    mprRemoveRoot(plain);
    mprCollect();
    EXPECT_TRUE(managerCalls[plain].empty()) << "the refused manager must never run, to mark or to free";
    EXPECT_EQ(mprGetBlockCount(), baseline_) << "the block is still collected";

    void *managed = mprAllocMem(16, MPR_ALLOC_MANAGER);
    ASSERT_NE(managed, nullptr);
    EXPECT_EQ(mprSetManager(managed, recordingManager), managed);
    mprCollect();
    EXPECT_EQ(count(managed, MPR_MANAGE_FREE), 1);
}

TEST_F(CollectorTest, BlocksReachedThroughTheServerLive)
{
    // A stage's data slot is reached from the server through its HTTP service.
    HttpStage *stage = httpCreateStage(server_->http, "testStage", HTTP_STAGE_MODULE, nullptr);
    ASSERT_NE(stage, nullptr);
    void *held = trackedBlock();
    ASSERT_TRUE(held);
    stage->stageData = held;
    mprCollect();
    EXPECT_EQ(count(held, MPR_MANAGE_FREE), 0);
    EXPECT_EQ(count(held, MPR_MANAGE_MARK), 1);

    void *data = trackedBlock();
    ASSERT_TRUE(data);
    // Made without static flags, this hash would mark its value if it were itself reached. That
    // data is freed all the same shows that the directive table does not lead to the hash.
    MprHash *table = mprCreateHash(-1, 0);
    ASSERT_TRUE(table);
    ASSERT_TRUE(mprAddKey(table, "data", data));
    ASSERT_EQ(maAddDirective(server_, "Test.Table", reinterpret_cast<MaDirective>(table)), 0);
    mprCollect();
    // The directive table's values are static: a block stored there is not reached, nor what it holds.
    EXPECT_EQ(count(data, MPR_MANAGE_FREE), 1);
}

TEST_F(CollectorTest, LastServerFreesEverythingWithTheFreeFlag)
{
    void *kept = trackedBlock();
    mprAddRoot(kept);
    // The root does not protect the block here: destroying the server takes the count to 0, not to
    // the baseline.
    maDestroyServer(server_);
    EXPECT_EQ(count(kept, MPR_MANAGE_FREE), 1);
    EXPECT_EQ(mprGetBlockCount(), 0);
    // The old pointer is dead after the destroy, so the fixture gets a new server in its place.
    server_ = maCreateServer();
}

// Never called; its address serves as a stored value that points at code.
int plainFunction(MaState *, const char *, const char *)
{
    return 0;
}

// One container and the fate of the tracked block in it. Kept means one mark and no free after a
// single collection, not kept means one free and no mark.
struct MarkCase {
    const char *name;
    bool hash;  // a hash, else a list
    int flags;
    bool valueKept;
};

class MarkingTest : public CollectorTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(MarkingTest, ValuesAreMarkedUnlessStatic)
{
    const MarkCase &c = GetParam();
    void *value = trackedBlock();
    static const char staticText[] = "static";
    int onStack = 0;
    void *container;
    if (c.hash) {
        MprHash *hash = mprCreateHash(c.flags & MPR_HASH_STATIC_KEYS ? 1 : -1, c.flags);
        mprAddKey(hash, "block", value);
        // None of these is a collected block; marking must pass them by.
        mprAddKey(hash, "function", reinterpret_cast<void *>(plainFunction));
        mprAddKey(hash, "static", staticText);
        mprAddKey(hash, "stack", &onStack);
        // Points into the tracked block, not at its start. The manager must still run just once
        // for the block.
        mprAddKey(hash, "inside", static_cast<char *>(value) + 3);
        container = hash;
    } else {
        MprList *list = mprCreateList(-1, c.flags);
        mprAddItem(list, value);
        mprAddItem(list, reinterpret_cast<void *>(plainFunction));
        mprAddItem(list, staticText);
        container = list;
    }
    // The container is the one thing rooted, so the value can be reached through it alone.
    mprAddRoot(container);
    mprCollect();
    EXPECT_EQ(count(value, MPR_MANAGE_FREE), c.valueKept ? 0 : 1);
    EXPECT_EQ(count(value, MPR_MANAGE_MARK), c.valueKept ? 1 : 0);
    if (c.hash && c.valueKept) {
        EXPECT_EQ(mprLookupKey(static_cast<MprHash *>(container), "block"), value);
    }
    mprRemoveRoot(container);
}

// The flag for static keys is tried together with static values, and the value is freed with or
// without it.
const MarkCase markCases[] = {
    {"HashMarksValues", true, 0, true},
    {"HashOfStaticValues", true, MPR_HASH_STATIC_VALUES, false},
    {"HashOfPlainStrings", true, MPR_HASH_STATIC_VALUES | MPR_HASH_STATIC_KEYS, false},
    {"ListMarksItems", false, 0, true},
    {"ListOfStaticItems", false, MPR_LIST_STATIC_VALUES, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, MarkingTest, ::testing::ValuesIn(markCases), qxtest::CaseName());

TEST_F(CollectorTest, CopiedKeysLiveWithTheirHash)
{
    MprHash *hash = mprCreateHash(-1, MPR_HASH_STATIC_VALUES);
    char key[] = "transient";
    mprAddKey(hash, key, nullptr);
    // Had the hash kept the caller's pointer, the key would read "Xransient" below.
    key[0] = 'X';  // the hash holds its own copy
    mprAddRoot(hash);
    mprCollect();
    MprKey *first = mprGetNextKey(hash, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->key, "transient");
    mprRemoveRoot(hash);
}

TEST_F(CollectorTest, EachAllocationCanFailInTurnWithoutLeaking)
{
    // The step that gave none for each fault: hash, value, key copy, text.
    std::set<int> failedSteps;
    int n = 1;
    for (; n < 100; n++) {
        mprSetAllocFault(n);
        // A step runs when the one before it gave something, so the first null names the step that
        // failed. Nothing is rooted, so whatever was built before the fault must go at the
        // collection below.
        MprHash *hash = mprCreateHash(-1, 0);
        char *value = hash ? sclone("value") : nullptr;
        MprKey *key = value ? mprAddKey(hash, "name", value) : nullptr;
        char *text = key ? sfmt("%s=%d", "n", n) : nullptr;
        mprSetAllocFault(0);
        mprCollect();
        EXPECT_EQ(mprGetBlockCount(), baseline_) << n;
        // A text means that no step lost its allocation, so the fault lay beyond the last one and
        // a larger n would find nothing new.
        if (text) {
            break;
        }
        failedSteps.insert(!hash ? 0 : !value ? 1 : !key ? 2 : 3);
    }
    EXPECT_LT(n, 100);
    EXPECT_EQ(failedSteps, (std::set<int>{0, 1, 2, 3})) << "each of the four steps failed in turn";
}

TEST_F(CollectorTest, FaultHookFailsOnlyTheNthAllocation)
{
    // The hook fires once: the third allocation succeeds though nobody disarmed it.
    mprSetAllocFault(2);
    EXPECT_NE(sclone("a"), nullptr);
    EXPECT_EQ(sclone("b"), nullptr);
    EXPECT_NE(sclone("c"), nullptr);
}

}  // namespace

namespace {

void *madeInHandler = nullptr;

int collectingDirective(MaState *, const char *, const char *)
{
    // Held by nothing the collector can reach, so a collection that ran at once would free it. The
    // handler then returns -1 and the parse below would not give 0.
    madeInHandler = trackedBlock();
    mprCollect();
    return count(madeInHandler, MPR_MANAGE_FREE) == 0 ? 0 : -1;
}

TEST_F(CollectorTest, ACollectionInsideAHandlerWaitsForTheLineToEnd)
{
    qxtest::TempDir dir("qxserver-collect");
    qxtest::writeFile(dir.path() / "server.conf", "Test.Collect\nMarker after\n");
    maAddDirective(server_, "Test.Collect", collectingDirective);
    EXPECT_EQ(maParseConfig(server_, dir.file("server.conf").c_str()), 0);
    EXPECT_EQ(count(madeInHandler, MPR_MANAGE_FREE), 1) << "freed by the collection at the end of the parse";
}

}  // namespace
