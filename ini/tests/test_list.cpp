// IniBuffer and IniList: layout, positions, growth, search, sort and the
// behaviour when memory runs out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "qxini/ini.h"
#include "qxtest/documents.h"
#include "qxtest/fixtures.h"
#include "qxtest/case_name.h"

namespace {

using qxtest::listElements;
using qxtest::makeList;
using qxtest::OwnedList;
using Values = std::vector<std::uintptr_t>;

// The header lies at offset 0 of the block and is read in place, not copied. An insert that grows
// the list may move the block, so the tests call this anew after each change rather than keep the
// reference.
const IniListHeader &header(const IniList *list) { return *reinterpret_cast<const IniListHeader *>(list->bytes); }

// Three-way order of two pointer-sized values, as the search and sort calls expect. The slots
// start after a 28-byte header and so need not be aligned for an 8-byte read, hence memcpy. The
// result comes from comparisons, since the difference of two unsigned values would wrap and need
// not fit an int.
int compareValues(const void *key, const void *slot) {
    std::uintptr_t a = 0;
    std::uintptr_t b = 0;
    std::memcpy(&a, key, sizeof a);
    std::memcpy(&b, slot, sizeof b);
    return a < b ? -1 : (a > b ? 1 : 0);
}

TEST(Buffer, CreateZeroFillsAndResizeKeepsLeadingBytes) {
    IniBuffer *buffer = iniBufferCreate(16);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->size, 16u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(buffer->bytes[i], 0);
    // A non-zero fill lets the checks after a resize tell the kept bytes from the newly zeroed
    // ones.
    std::memset(buffer->bytes, 0xAB, 16);

    // A resize to the present size succeeds without moving the block.
    uint8_t *before = buffer->bytes;
    EXPECT_EQ(iniBufferResize(buffer, 16), 1);
    EXPECT_EQ(buffer->bytes, before);

    // Must stop the test on failure, because the loops below read all 40 bytes: 0 to 15 kept, 16
    // to 39 zeroed.
    ASSERT_EQ(iniBufferResize(buffer, 40), 1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(buffer->bytes[i], 0xAB);
    for (int i = 16; i < 40; ++i) EXPECT_EQ(buffer->bytes[i], 0) << i;

    ASSERT_EQ(iniBufferResize(buffer, 4), 1);
    EXPECT_EQ(buffer->size, 4u);
    EXPECT_EQ(buffer->bytes[3], 0xAB);

    // Size 0 gives up the block but not the buffer: bytes becomes null, and the next resize has to
    // start from that null and still hand out zeroed bytes.
    ASSERT_EQ(iniBufferResize(buffer, 0), 1);
    EXPECT_EQ(buffer->bytes, nullptr);
    EXPECT_EQ(buffer->size, 0u);
    ASSERT_EQ(iniBufferResize(buffer, 8), 1);
    EXPECT_EQ(buffer->bytes[7], 0);
    iniBufferDestroy(buffer);
    iniBufferDestroy(nullptr);
}

TEST(Buffer, FailedResizeLeavesBufferAsItWas) {
    IniBuffer *buffer = iniBufferCreate(8);
    ASSERT_NE(buffer, nullptr);
    std::memset(buffer->bytes, 7, 8);
    {
        // Fails the first allocation made while it is in scope. Asking failed() afterwards proves
        // that the resize really reached the allocator and did not return 0 for another reason.
        qxtest::FailingAllocator failing(1);
        EXPECT_EQ(iniBufferResize(buffer, 1000), 0);
        EXPECT_TRUE(failing.failed());
    }
    EXPECT_EQ(buffer->size, 8u);
    EXPECT_EQ(buffer->bytes[7], 7);
    iniBufferDestroy(buffer);
}

TEST(List, CreationWritesTheHeader) {
    OwnedList list(iniListCreate());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->size, 28u);
    EXPECT_EQ(header(list.get()).magic, INI_LIST_MAGIC);
    // The magic is checked as a number above and as bytes here, which also fixes the order in
    // which those bytes lie in memory.
    EXPECT_EQ(std::memcmp(list->bytes, "TSIL", 4), 0);
    EXPECT_EQ(header(list.get()).reserved1, 10u);
    EXPECT_EQ(header(list.get()).reserved2, 4u);
    EXPECT_EQ(header(list.get()).capacity, 0);
    EXPECT_EQ(header(list.get()).elementSize, 8);
    EXPECT_EQ(header(list.get()).count, 0);
    EXPECT_EQ(iniListCount(nullptr), 0);
    iniListDestroy(nullptr);
}

// Capacity follows the count one by one while the list is full: after the fifth insert it is 5 and
// the block has 28 + 5 * 8 = 68 bytes. A removal frees a slot without giving it back, so the
// insert that follows fills it and the capacity stays at 5.
TEST(List, EveryGrowthAddsExactlyOneSlot) {
    OwnedList list(iniListCreate());
    for (std::uintptr_t v = 1; v <= 5; ++v) {
        ASSERT_EQ(iniListInsert(list.get(), &v, 0), 1);
        EXPECT_EQ(header(list.get()).capacity, static_cast<int>(v));
        EXPECT_EQ(list->size, 28u + v * 8u);
    }
    std::uintptr_t out = 0;
    iniListRemove(list.get(), 1, &out);
    EXPECT_EQ(out, 1u);
    EXPECT_EQ(header(list.get()).capacity, 5);  // a list never shrinks
    std::uintptr_t again = 9;
    ASSERT_EQ(iniListInsert(list.get(), &again, 0), 1);
    EXPECT_EQ(header(list.get()).capacity, 5);
    EXPECT_EQ(listElements(list.get()), (Values{2, 3, 4, 5, 9}));
}

// One insert of 99 and its outcome. Position -1 means first, 0 means last, and 1 to count + 1 mean
// before the element now at that place; for other positions the result is 0 and the list stays as
// it was.
struct InsertCase {
    const char *name;
    Values before;
    int position;
    int result;
    Values after;
};

class ListInsert : public ::testing::TestWithParam<InsertCase> {};

TEST_P(ListInsert, PlacesTheElement) {
    const InsertCase &c = GetParam();
    OwnedList list(makeList(c.before));
    std::uintptr_t value = 99;
    EXPECT_EQ(iniListInsert(list.get(), &value, c.position), c.result);
    EXPECT_EQ(listElements(list.get()), c.after);
    EXPECT_EQ(header(list.get()).count, static_cast<int>(c.after.size()));
}

// The edges lie around the count. With three elements position 4 still appends and 5 is refused;
// with none, position 1 is already count + 1 and works while 2 is refused. Below zero only -1 has
// a meaning.
INSTANTIATE_TEST_SUITE_P(Positions, ListInsert,
                         ::testing::Values(InsertCase{"EmptyFirst", {}, -1, 1, {99}},
                                           InsertCase{"EmptyLast", {}, 0, 1, {99}},
                                           InsertCase{"EmptyOne", {}, 1, 1, {99}}, InsertCase{"EmptyTwo", {}, 2, 0, {}},
                                           InsertCase{"First", {1, 2, 3}, -1, 1, {99, 1, 2, 3}},
                                           InsertCase{"Append", {1, 2, 3}, 0, 1, {1, 2, 3, 99}},
                                           InsertCase{"AtOne", {1, 2, 3}, 1, 1, {99, 1, 2, 3}},
                                           InsertCase{"Middle", {1, 2, 3}, 2, 1, {1, 99, 2, 3}},
                                           InsertCase{"AtCount", {1, 2, 3}, 3, 1, {1, 2, 99, 3}},
                                           InsertCase{"CountPlusOne", {1, 2, 3}, 4, 1, {1, 2, 3, 99}},
                                           InsertCase{"CountPlusTwo", {1, 2, 3}, 5, 0, {1, 2, 3}},
                                           InsertCase{"BelowTheFirstMarker", {1, 2, 3}, -2, 0, {1, 2, 3}},
                                           InsertCase{"FarBelow", {1, 2, 3}, -1000000, 0, {1, 2, 3}}),
                         qxtest::CaseName());

TEST(List, InsertOfNoneStoresZeros) {
    OwnedList list(makeList({5}));
    // A none element is no error here: the slot is made and filled with zeros. iniListInsertSorted
    // differs and refuses it.
    ASSERT_EQ(iniListInsert(list.get(), nullptr, -1), 1);
    EXPECT_EQ(listElements(list.get()), (Values{0, 5}));
}

TEST(List, InsertOfAnElementTakenFromTheListItself) {
    // The element's own slot moves (and the block may move) during the insert.
    OwnedList list(makeList({1, 2, 3}));
    // Points at the value 2 inside the block. Were it read only after the elements had moved up
    // one slot, this address would hold the old first element and the result would be {1, 1, 2,
    // 3}.
    const uint8_t *second = list->bytes + INI_LIST_HEADER_BYTES + 8;
    ASSERT_EQ(iniListInsert(list.get(), second, 1), 1);
    EXPECT_EQ(listElements(list.get()), (Values{2, 1, 2, 3}));
}

TEST(List, FailedGrowthChangesNothing) {
    OwnedList list(makeList({1, 2, 3}));
    // A copy of the whole block, header included, so that a capacity or count raised before the
    // failed allocation would show as well as a moved element.
    std::vector<uint8_t> before(list->bytes, list->bytes + list->size);
    std::uintptr_t value = 4;
    {
        qxtest::FailingAllocator failing(1);
        EXPECT_EQ(iniListInsert(list.get(), &value, 1), 0);
        EXPECT_TRUE(failing.failed());
    }
    EXPECT_EQ(std::vector<uint8_t>(list->bytes, list->bytes + list->size), before);
}

struct GetCase {
    const char *name;
    int position;
    // Zero can stand for this because the list holds only 10, 20 and 30, and out is set to 0
    // before each call.
    std::uintptr_t expected;  // 0: nothing copied
};

class ListGetRemove : public ::testing::TestWithParam<GetCase> {};

// Get and remove must read a position alike, so both run on the same one. Get goes first, as it
// leaves the list whole for the removal. Unlike an insert, neither accepts count + 1.
TEST_P(ListGetRemove, ResolvesThePosition) {
    const GetCase &c = GetParam();
    OwnedList list(makeList({10, 20, 30}));
    std::uintptr_t out = 0;
    iniListGet(list.get(), c.position, &out);
    EXPECT_EQ(out, c.expected);

    out = 0;
    iniListRemove(list.get(), c.position, &out);
    EXPECT_EQ(out, c.expected);
    Values rest{10, 20, 30};
    if (c.expected != 0) std::erase(rest, c.expected);
    EXPECT_EQ(listElements(list.get()), rest);
}

// The huge position is there for the offset arithmetic: (1 << 30) * 8 does not fit a 32-bit int,
// so the position has to be checked against the count before it is turned into an offset.
INSTANTIATE_TEST_SUITE_P(Positions, ListGetRemove,
                         ::testing::Values(GetCase{"First", -1, 10}, GetCase{"Last", 0, 30}, GetCase{"One", 1, 10},
                                           GetCase{"Two", 2, 20}, GetCase{"Count", 3, 30},
                                           GetCase{"CountPlusOne", 4, 0}, GetCase{"BelowTheFirstMarker", -2, 0},
                                           GetCase{"Huge", 1 << 30, 0}),
                         qxtest::CaseName());

TEST(List, GetFromEmptyOrNoneCopiesNothing) {
    OwnedList list(iniListCreate());
    // Not 0, so that a call which merely clears the output is caught too. The value has to survive
    // all four calls.
    std::uintptr_t out = 77;
    iniListGet(list.get(), -1, &out);
    iniListGet(list.get(), 0, &out);
    iniListGet(nullptr, 1, &out);
    iniListRemove(list.get(), 0, &out);
    EXPECT_EQ(out, 77u);
    EXPECT_EQ(iniListCount(list.get()), 0);
}

// A hit gives the index counted from 0. A miss gives -(insertion point) - 1, so that an insertion
// point of 0 differs from a hit at index 0. Key 25 belongs at index 2 and gives -3; key 45 belongs
// behind all four and gives -5. With count 1 only the 10 is looked at, so 35 belongs at index 1
// and gives -2.
TEST(BinarySearch, ReportsHitsAndInsertionPoints) {
    const std::uintptr_t slots[] = {10, 20, 30, 40};
    struct Case {
        std::uintptr_t key;
        int count;
        int expected;
    } cases[] = {{25, 0, -1}, {5, 4, -1},  {10, 4, 0},  {30, 4, 2}, {40, 4, 3},
                 {25, 4, -3}, {45, 4, -5}, {15, 4, -2}, {35, 1, -2}};
    for (const Case &c : cases) {
        EXPECT_EQ(iniBinarySearch(slots, c.count, 8, &c.key, compareValues), c.expected)
            << "key " << c.key << " count " << c.count;
    }
}

TEST(List, SearchFindAndDefaultComparator) {
    OwnedList list(makeList({10, 20, 20, 30}));
    std::uintptr_t key = 20;
    // List positions count from 1, which leaves 0 for not found. The search may land on either of
    // the two equal elements, while iniListFind has to give the first of them.
    int searched = iniListSearch(list.get(), &key, compareValues);
    EXPECT_TRUE(searched == 2 || searched == 3);
    EXPECT_EQ(iniListFind(list.get(), &key, compareValues), 2);
    std::uintptr_t absent = 25;
    EXPECT_EQ(iniListSearch(list.get(), &absent, compareValues), 0);
    EXPECT_EQ(iniListFind(list.get(), &absent, compareValues), 0);
    EXPECT_EQ(iniListSearch(nullptr, &key, compareValues), 0);
    EXPECT_EQ(iniListFind(list.get(), nullptr, compareValues), 0);

    // Deliberately wrong for 8-byte elements: calls without a comparator have to use the element
    // size of the list instead of this shared length.
    iniListCompareLength = 1;
    std::uintptr_t thirty = 30;
    EXPECT_EQ(iniListFind(list.get(), &thirty, nullptr), 4);
    // 266 has the low byte of 10: only a comparison of all 8 bytes tells them apart.
    std::uintptr_t wide = 256 + 10;
    EXPECT_EQ(iniListFind(list.get(), &wide, nullptr), 0);
    EXPECT_EQ(iniListSearch(list.get(), &wide, nullptr), 0);
    EXPECT_EQ(iniListCompareLength, 1) << "a call without a comparator leaves the shared length alone";

    // A caller that names iniListCompareBytes sets the length itself.
    EXPECT_EQ(iniListFind(list.get(), &wide, iniListCompareBytes), 1) << "one byte compared";
    iniListCompareLength = 8;
    EXPECT_EQ(iniListFind(list.get(), &wide, iniListCompareBytes), 0);
    // The length is shared by the whole program, so the 8 must not be left behind for later tests.
    iniListCompareLength = 1;
}

// Elements of any size, the list's own, in memcmp order of their bytes.
TEST(List, SortWithoutComparatorOrdersTheBytes) {
    // An 8-byte element fits a machine word, 3 is no power of two, and 1 is the smallest size.
    for (const int size : {8, 3, 1}) {
        OwnedList list(iniListCreate());
        ASSERT_NE(list, nullptr);
        // Set while the list is still empty, because the place of each slot follows from the
        // element size.
        reinterpret_cast<IniListHeader *>(list->bytes)->elementSize = size;
        std::vector<std::vector<uint8_t>> expected;
        std::uint32_t state = 7;
        for (int i = 0; i < 200; ++i) {
            std::vector<uint8_t> element(static_cast<std::size_t>(size));
            // A generator with a fixed start gives the same elements in every run. The top byte of
            // the state is taken, as the low bits of such a generator repeat after short periods.
            for (uint8_t &byte : element) byte = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 24);
            ASSERT_EQ(iniListInsert(list.get(), element.data(), 0), 1);
            expected.push_back(element);
        }
        iniListSort(list.get(), nullptr);
        // Vectors of equal length compare by their unsigned bytes from the front, which is the
        // order of memcmp.
        std::sort(expected.begin(), expected.end());
        for (int i = 0; i < 200; ++i) {
            EXPECT_EQ(std::memcmp(list->bytes + INI_LIST_HEADER_BYTES + i * size, expected[i].data(),
                                  static_cast<std::size_t>(size)),
                      0)
                << "size " << size << " position " << i;
        }
        // Only a hit is asked for, not position 58, since equal elements may occur and the search
        // can stop at any of them.
        EXPECT_GT(iniListSearch(list.get(), expected[57].data(), nullptr), 0) << size;
        std::vector<uint8_t> absent(static_cast<std::size_t>(size), 0);
        // A generated element may itself be all zeros, above all with one byte, and then it is not
        // absent.
        if (!std::binary_search(expected.begin(), expected.end(), absent)) {
            EXPECT_EQ(iniListSearch(list.get(), absent.data(), nullptr), 0) << size;
        }
    }
}

// Two threads, each with its own list of another element size, search and
// sort without a comparator at the same time: neither disturbs the other.
TEST(List, ThreadsWithOtherElementSizesKeepTheirAnswers) {
    // Misses are counted in an int that belongs to one thread and is read only after the join, so
    // the counters need no lock.
    auto work = [](int size, int *wrong) {
        OwnedList list(iniListCreate());
        if (!list) return ++*wrong, void();
        reinterpret_cast<IniListHeader *>(list->bytes)->elementSize = size;
        // Wide elements differ only above their lowest byte, so a comparison
        // of too few bytes takes them for equal.
        const int shift = size == 1 ? 0 : 8;
        // Inserted from 8 down to 1, so the first sort has to reverse the list.
        for (std::uint64_t v = 8; v > 0; --v) {
            std::uint64_t element = v << shift;
            if (iniListInsert(list.get(), &element, 0) != 1) return ++*wrong, void();
        }
        // Round 0 sorts before the first search, which needs the order. After sorting, the element
        // made from v stands at position v, so the key and the expected position come from the
        // same number: round 10 looks for 3 at position 3.
        for (int round = 0; round < 20000; ++round) {
            if (round % 100 == 0) iniListSort(list.get(), nullptr);
            std::uint64_t key = static_cast<std::uint64_t>(round % 8 + 1) << shift;
            const int expected = round % 8 + 1;
            if (iniListSearch(list.get(), &key, nullptr) != expected) ++*wrong;
            if (iniListFind(list.get(), &key, nullptr) != expected) ++*wrong;
        }
    };
    int wrongWide = 0;
    int wrongNarrow = 0;
    std::thread wide(work, 8, &wrongWide);
    std::thread narrow(work, 1, &wrongNarrow);
    wide.join();
    narrow.join();
    EXPECT_EQ(wrongWide, 0);
    EXPECT_EQ(wrongNarrow, 0);
}

TEST(List, InsertSortedGoesBeforeTheEqualElementMet) {
    OwnedList list(iniListCreate());
    for (std::uintptr_t v : {30, 10, 20, 40}) {
        ASSERT_EQ(iniListInsertSorted(list.get(), &v, compareValues), 1);
    }
    EXPECT_EQ(listElements(list.get()), (Values{10, 20, 30, 40}));
    // Tag equal elements by their upper bits: the comparator looks at the low byte.
    auto lowByte = [](const void *key, const void *slot) {
        std::uintptr_t a = 0;
        std::uintptr_t b = 0;
        std::memcpy(&a, key, sizeof a);
        std::memcpy(&b, slot, sizeof b);
        return static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
    };
    OwnedList tagged(makeList({0x100 + 1, 0x100 + 2, 0x100 + 3}));
    std::uintptr_t equal = 0x200 + 2;
    // The search meets 0x102 in the middle of the three, and the new element goes directly before
    // it.
    ASSERT_EQ(iniListInsertSorted(tagged.get(), &equal, lowByte), 1);
    EXPECT_EQ(listElements(tagged.get()), (Values{0x101, 0x202, 0x102, 0x103}));
    EXPECT_EQ(iniListInsertSorted(tagged.get(), nullptr, lowByte), 0);
}

TEST(List, SortOrdersTheSlots) {
    OwnedList list(makeList({5, 3, 9, 1, 7}));
    iniListSort(list.get(), compareValues);
    EXPECT_EQ(listElements(list.get()), (Values{1, 3, 5, 7, 9}));
    // Sorting no list or an empty one has to return without touching anything.
    iniListSort(nullptr, compareValues);
    OwnedList empty(iniListCreate());
    iniListSort(empty.get(), nullptr);
    EXPECT_EQ(iniListCount(empty.get()), 0);
}

TEST(OutOfMemory, BufferAndListCreation) {
    // Fails allocation 1, then 2, and so on, until a round needs fewer than n allocations. In that
    // last round both objects must exist. In each earlier round at least one is null, and
    // destroying whatever was made must leave nothing outstanding, parts of a half-made object
    // included.
    for (int64_t n = 1;; ++n) {
        qxtest::FailingAllocator failing(n);
        IniBuffer *buffer = iniBufferCreate(64);
        IniList *list = iniListCreate();
        if (!failing.failed()) {
            EXPECT_NE(buffer, nullptr);
            EXPECT_NE(list, nullptr);
            iniBufferDestroy(buffer);
            iniListDestroy(list);
            EXPECT_EQ(failing.outstanding(), 0);
            break;
        }
        EXPECT_TRUE(buffer == nullptr || list == nullptr) << n;
        iniBufferDestroy(buffer);
        iniListDestroy(list);
        EXPECT_EQ(failing.outstanding(), 0) << n;
    }
}

TEST(OutOfMemory, InsertWalk) {
    // Fail each growth of a run of inserts in turn (every insert into a full
    // list grows it by one reallocation): the failed insert leaves the list as
    // it was and later inserts carry on.
    for (int64_t n = 1; n <= 6; ++n) {
        // Made before the failing allocator, so that its own allocations are not counted and n is
        // the number of the growth.
        OwnedList list(iniListCreate());
        ASSERT_NE(list, nullptr);
        qxtest::FailingAllocator failing(n);
        Values expected;
        for (std::uintptr_t v = 1; v <= 6; ++v) {
            int inserted = iniListInsert(list.get(), &v, 0);
            // Growth n belongs to the insert of v == n. For n = 3 the third insert fails, the
            // fourth tries again, and the list ends as {1, 2, 4, 5, 6} with capacity 5.
            EXPECT_EQ(inserted, static_cast<int64_t>(v) == n ? 0 : 1);
            if (inserted) expected.push_back(v);
            EXPECT_EQ(listElements(list.get()), expected);
            EXPECT_EQ(header(list.get()).capacity, static_cast<int>(expected.size()));
        }
        EXPECT_TRUE(failing.failed()) << n;
        // By scope order the list would outlive the allocator, so it is destroyed by hand before
        // the outstanding blocks are counted.
        list.reset();
        EXPECT_EQ(failing.outstanding(), 0);
    }
}

}  // namespace
