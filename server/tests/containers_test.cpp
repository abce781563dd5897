// Hashes and lists as the module uses them: shallow clones, replacing,
// values stored as none, insertion order, popping the last item.
#include <gtest/gtest.h>

#include <qxserver/runner.h>
#include <qxserver/server.h>

namespace {

// Each test gets a server created in SetUp and destroyed in TearDown, and builds its own hashes
// and lists while that server exists. Nothing is rooted while a container is being filled, so a
// test that runs mprCollect first roots what it goes on using. Checks compare pointers where
// identity matters and text where content does.
class ContainerTest : public ::testing::Test {
protected:
    void SetUp() override { server_ = maCreateServer(); }
    void TearDown() override { maDestroyServer(server_); }
    MaServer *server_ = nullptr;
};

TEST_F(ContainerTest, CloneIsShallowAndIndependent)
{
    MprHash *original = mprCreateHash(-1, 0);
    MprList *shared = mprCreateList(-1, 0);
    ASSERT_TRUE(mprAddKey(original, "list", shared));
    ASSERT_TRUE(mprAddKey(original, "name", sclone("one")));
    MprHash *copy = mprCloneHash(original);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(mprLookupKey(copy, "list"), shared) << "the same value, not a copy of it";
    EXPECT_EQ(mprLookupKey(copy, "name"), mprLookupKey(original, "name"));

    mprAddKey(copy, "name", sclone("two"));
    mprAddKey(copy, "extra", sclone("x"));
    EXPECT_STREQ(static_cast<char *>(mprLookupKey(original, "name")), "one");
    EXPECT_EQ(mprLookupKey(original, "extra"), nullptr);
    EXPECT_EQ(mprGetHashLength(original), 2);
    EXPECT_EQ(mprGetHashLength(copy), 3);

    mprAddItem(shared, sclone("item"));
    EXPECT_EQ(mprGetListLength(static_cast<MprList *>(mprLookupKey(copy, "list"))), 1);

    // Only the copy is rooted, so the shared list and its item have to survive the collection
    // through the copy alone; original is not used after this point.
    mprAddRoot(copy);
    mprCollect();
    EXPECT_STREQ(static_cast<char *>(mprLookupKey(copy, "name")), "two");
    EXPECT_EQ(mprGetListLength(static_cast<MprList *>(mprLookupKey(copy, "list"))), 1);
    mprRemoveRoot(copy);
}

TEST_F(ContainerTest, AddingReplacesAndNoneReadsAsAbsent)
{
    MprHash *hash = mprCreateHash(-1, 0);
    MprKey *first = mprAddKey(hash, "k", sclone("a"));
    // The null overwrites "a" in the same entry, so the length stays 1 although a lookup can no
    // longer tell "k" from a key that was never added.
    MprKey *again = mprAddKey(hash, "k", nullptr);
    EXPECT_EQ(first, again);
    EXPECT_EQ(mprGetHashLength(hash), 1);
    EXPECT_EQ(mprLookupKey(hash, "k"), nullptr);
    EXPECT_EQ(mprLookupKey(hash, "absent"), nullptr);
    EXPECT_EQ(mprLookupKey(hash, "K"), nullptr) << "keys are case sensitive";
}

TEST_F(ContainerTest, KeysWalkInInsertionOrder)
{
    // String literals outlive the hash, so keys and values can both be static. The order z, a, m
    // is not sorted, so "zam" shows that the walk follows insertion.
    MprHash *hash = mprCreateHash(1, MPR_HASH_STATIC_VALUES | MPR_HASH_STATIC_KEYS);
    for (const char *key : {"z", "a", "m"}) {
        mprAddKey(hash, key, key);
    }
    std::string order;
    for (MprKey *key = mprGetNextKey(hash, nullptr); key; key = mprGetNextKey(hash, key)) {
        order += key->key;
    }
    EXPECT_EQ(order, "zam");
}

TEST_F(ContainerTest, ListIteratesByIndexAndPopsTheLast)
{
    MprList *list = mprCreateList(-1, 0);
    const char *texts[] = {"h1", "h2", "h3"};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(mprAddItem(list, sclone(texts[i])), i);
    }
    // The cursor starts at 0, moves on by one for each item returned, and rests at 3, the length,
    // once the call gives null.
    int next = 0;
    std::string seen;
    while (void *item = mprGetNextItem(list, &next)) {
        seen += static_cast<char *>(item);
    }
    EXPECT_EQ(seen, "h1h2h3");
    EXPECT_EQ(next, 3);
    EXPECT_STREQ(static_cast<char *>(mprPopItem(list)), "h3");
    EXPECT_EQ(mprGetListLength(list), 2);
    mprPopItem(list);
    mprPopItem(list);
    // The two pops above took h2 and h1, so this one meets an empty list and must return null.
    EXPECT_EQ(mprPopItem(list), nullptr);
    int start = 0;
    EXPECT_EQ(mprGetNextItem(list, &start), nullptr);
}

}  // namespace
