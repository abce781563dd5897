// Hashes past the keys their own block holds: entries in later segments and
// the index over them, walks from one segment into the next, replacing values
// anywhere, clones of indexed hashes, and what a collection keeps of them.
#include <algorithm>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <qxserver/runner.h>
#include <qxserver/server.h>

#include "support/collector_fixture.h"
#include "qxtest/case_name.h"

namespace {

class HashGrowthTest : public qxtest::CollectedServerTest {};

std::string keyOf(int i)
{
    return "key-" + std::to_string(i);
}

std::string valueOf(int i)
{
    return "value-" + std::to_string(i);
}

// Fills freed blocks of the sizes the hashes' strings take, so a string freed
// too early reads as another one.
void overwriteFreedStrings()
{
    for (int i = 0; i < 4000; i++) {
        sfmt("%s%d", i % 2 ? "clobbered-" : "x", i);
    }
}

// The entries of a walk, in order; stops after limit, so a walk that loops ends.
std::vector<MprKey *> walk(MprHash *hash, size_t limit)
{
    std::vector<MprKey *> seen;
    for (MprKey *entry = mprGetNextKey(hash, nullptr); entry && seen.size() <= limit;
         entry = mprGetNextKey(hash, entry)) {
        seen.push_back(entry);
    }
    return seen;
}

struct GrowthCase {
    const char *name;
    int keys;
    int flags;
};

void PrintTo(const GrowthCase &c, std::ostream *out)
{
    *out << c.name;
}

class HashGrowthCases : public HashGrowthTest, public ::testing::WithParamInterface<GrowthCase> {};

TEST_P(HashGrowthCases, EveryKeyIsFoundWalkedInOrderAndKeptByACollection)
{
    const GrowthCase &c = GetParam();
    const bool staticKeys = c.flags & MPR_HASH_STATIC_KEYS;
    const bool staticValues = c.flags & MPR_HASH_STATIC_VALUES;
    MprHash *hash = mprCreateHash(-1, c.flags);
    ASSERT_NE(hash, nullptr);
    mprAddRoot(hash);
    std::vector<std::string> keys, values;  // what static keys and values point at
    for (int i = 0; i < c.keys; i++) {
        keys.push_back(keyOf(i));
        values.push_back(valueOf(i));
    }
    std::vector<MprKey *> added;
    for (int i = 0; i < c.keys; i++) {
        const char *key = keys[static_cast<size_t>(i)].c_str();
        void *value =
            staticValues ? values[static_cast<size_t>(i)].data() : sclone(values[static_cast<size_t>(i)].c_str());
        MprKey *entry = mprAddKey(hash, key, value);
        ASSERT_NE(entry, nullptr) << i;
        EXPECT_EQ(entry->data, value);
        added.push_back(entry);
    }
    EXPECT_EQ(mprGetHashLength(hash), c.keys);

    auto expectContents = [&](const char *when) {
        SCOPED_TRACE(when);
        // Entries never move while the hash grows: the walk meets the very entries mprAddKey gave.
        EXPECT_EQ(walk(hash, added.size()), added);
        for (int i = 0; i < c.keys; i++) {
            const size_t at = static_cast<size_t>(i);
            EXPECT_STREQ(added[at]->key, keys[at].c_str());
            if (staticKeys) {
                EXPECT_EQ(added[at]->key, keys[at].c_str()) << "a static key is kept as given";
            }
            auto *value = static_cast<const char *>(mprLookupKey(hash, keys[at].c_str()));
            ASSERT_NE(value, nullptr) << keys[at];
            EXPECT_STREQ(value, values[at].c_str());
            EXPECT_EQ(mprAddKey(hash, keys[at].c_str(), value), added[at]) << "adding again finds the same entry";
        }
        EXPECT_EQ(mprGetHashLength(hash), c.keys);
        for (const std::string &absent : {keyOf(c.keys), keyOf(-1), std::string("key-"), std::string()}) {
            EXPECT_EQ(mprLookupKey(hash, absent.c_str()), nullptr) << absent;
        }
    };
    expectContents("as built");

    mprCollect();
    overwriteFreedStrings();
    mprCollect();
    // The hash, and its own copies of the keys and the values it marks, in every segment.
    const int64_t held = 1 + (staticKeys ? 0 : c.keys) + (staticValues ? 0 : c.keys);
    EXPECT_EQ(mprGetBlockCount(), baseline_ + held);
    expectContents("after collections");

    mprRemoveRoot(hash);
    mprCollect();
    EXPECT_EQ(mprGetBlockCount(), baseline_);
}

// 8 keys fit the hash's own block; the later segments hold 8, 16, 32... keys.
const GrowthCase growthCases[] = {
    {"FitsItsBlock", 8, 0},
    {"OneInTheFirstSegment", 9, 0},
    {"FirstSegmentFull", 16, 0},
    {"OneInTheSecondSegment", 17, 0},
    {"ThirdSegment", 33, 0},
    {"Hundreds", 300, 0},
    {"Thousands", 5000, 0},
    {"StaticKeysAndValues", 300, MPR_HASH_STATIC_KEYS | MPR_HASH_STATIC_VALUES},
    {"StaticValues", 100, MPR_HASH_STATIC_VALUES},
};

INSTANTIATE_TEST_SUITE_P(Sizes, HashGrowthCases, ::testing::ValuesIn(growthCases), qxtest::CaseName());

TEST_F(HashGrowthTest, ValuesReplacedInEverySegmentKeepTheirEntryAndFreeTheOldValue)
{
    constexpr int keys = 70;  // the block's 8, then segments of 8, 16, 32 and 6 of 64
    MprHash *hash = mprCreateHash(-1, 0);
    ASSERT_NE(hash, nullptr);
    mprAddRoot(hash);
    std::vector<MprKey *> added;
    for (int i = 0; i < keys; i++) {
        added.push_back(mprAddKey(hash, keyOf(i).c_str(), sclone(valueOf(i).c_str())));
        ASSERT_NE(added.back(), nullptr);
    }
    // The first and last entry of the block and of each segment.
    const int edges[] = {0, 7, 8, 15, 16, 31, 32, 63, 64, keys - 1};
    for (int i : edges) {
        EXPECT_EQ(mprAddKey(hash, keyOf(i).c_str(), nullptr), added[static_cast<size_t>(i)]);
        EXPECT_EQ(mprLookupKey(hash, keyOf(i).c_str()), nullptr) << "stored with no value reads as absent";
    }
    EXPECT_EQ(mprGetHashLength(hash), keys);
    EXPECT_EQ(walk(hash, keys), added) << "an entry with no value stays in its place";
    mprCollect();
    const int64_t edgeCount = static_cast<int64_t>(std::size(edges));
    EXPECT_EQ(mprGetBlockCount(), baseline_ + 1 + keys + (keys - edgeCount)) << "the replaced values are freed";

    for (int i : edges) {
        EXPECT_EQ(mprAddKey(hash, keyOf(i).c_str(), sclone(("again-" + std::to_string(i)).c_str())),
                  added[static_cast<size_t>(i)]);
    }
    mprCollect();
    overwriteFreedStrings();
    mprCollect();
    EXPECT_EQ(mprGetBlockCount(), baseline_ + 1 + 2 * keys);
    EXPECT_EQ(walk(hash, keys), added);
    for (int i = 0; i < keys; i++) {
        bool edge = std::find(std::begin(edges), std::end(edges), i) != std::end(edges);
        std::string expected = edge ? "again-" + std::to_string(i) : valueOf(i);
        auto *value = static_cast<const char *>(mprLookupKey(hash, keyOf(i).c_str()));
        ASSERT_NE(value, nullptr) << i;
        EXPECT_EQ(value, expected);
    }
    mprRemoveRoot(hash);
}

class HashCloneCases : public HashGrowthTest, public ::testing::WithParamInterface<int> {};

TEST_P(HashCloneCases, ACloneIsIndependentAndKeepsTheSharedKeysAndValues)
{
    const int keys = GetParam();
    MprHash *original = mprCreateHash(-1, 0);
    ASSERT_NE(original, nullptr);
    mprAddRoot(original);
    for (int i = 0; i < keys; i++) {
        ASSERT_NE(mprAddKey(original, keyOf(i).c_str(), sclone(valueOf(i).c_str())), nullptr);
    }
    MprHash *copy = mprCloneHash(original);
    ASSERT_NE(copy, nullptr);
    mprAddRoot(copy);
    ASSERT_EQ(mprGetHashLength(copy), keys);
    for (int i = 0; i < keys; i++) {
        EXPECT_EQ(mprLookupKey(copy, keyOf(i).c_str()), mprLookupKey(original, keyOf(i).c_str())) << i;
    }

    // The copy grows into segments and an index of its own.
    for (int i = keys; i < 2 * keys + 9; i++) {
        ASSERT_NE(mprAddKey(copy, keyOf(i).c_str(), sclone(valueOf(i).c_str())), nullptr);
    }
    mprAddKey(copy, keyOf(0).c_str(), sclone("replaced"));
    ASSERT_NE(mprAddKey(original, "only-original", sclone("x")), nullptr);
    EXPECT_EQ(mprGetHashLength(original), keys + 1);
    EXPECT_EQ(mprGetHashLength(copy), 2 * keys + 9);
    EXPECT_STREQ(static_cast<char *>(mprLookupKey(original, keyOf(0).c_str())), valueOf(0).c_str());
    EXPECT_EQ(mprLookupKey(original, keyOf(keys).c_str()), nullptr);
    EXPECT_EQ(mprLookupKey(copy, "only-original"), nullptr);

    // Without the original, the copy alone keeps the keys and values they share.
    mprRemoveRoot(original);
    mprCollect();
    overwriteFreedStrings();
    mprCollect();
    // The copy, its 2 * keys + 9 keys and values; the original's first value went with it.
    EXPECT_EQ(mprGetBlockCount(), baseline_ + 1 + 2 * (2 * keys + 9));
    std::vector<MprKey *> entries = walk(copy, static_cast<size_t>(2 * keys + 9));
    ASSERT_EQ(entries.size(), static_cast<size_t>(2 * keys + 9));
    for (int i = 0; i < 2 * keys + 9; i++) {
        EXPECT_STREQ(entries[static_cast<size_t>(i)]->key, keyOf(i).c_str());
        auto *value = static_cast<const char *>(mprLookupKey(copy, keyOf(i).c_str()));
        ASSERT_NE(value, nullptr) << i;
        EXPECT_STREQ(value, i == 0 ? "replaced" : valueOf(i).c_str());
    }
    mprRemoveRoot(copy);
}

// Unindexed, just indexed, and several segments deep.
INSTANTIATE_TEST_SUITE_P(Sizes, HashCloneCases, ::testing::Values(1, 8, 9, 40, 300));

}  // namespace
