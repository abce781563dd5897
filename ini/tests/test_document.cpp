// The document model: creation defaults, trimming and quote stripping, name
// comparison, lookups with the section cache, sorting and positional access,
// and creation when memory runs out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qxini/ini.h"
#include "qxtest/documents.h"
#include "qxtest/fixtures.h"

namespace {

using qxtest::Document;

// Builds small documents by hand and checks how the library creates, trims, compares, finds, sorts
// and counts their records. The two helpers append records straight to the lists, so a test
// decides the order and whether the list claims to be sorted. The Lookup fixture fills three
// sections that way and sorts them, and its tests then read by name or by position, both of which
// move the document's current section. The last part repeats each creation while one allocation
// after another fails, until a creation gets through.
IniSection *addSection(IniFile *file, const char *name) {
    IniSection *section = iniSectionCreate(name, file->sorted);
    EXPECT_NE(section, nullptr);
    EXPECT_EQ(iniListInsert(file->sections, &section, 0), 1);
    return section;
}

// Position 0 appends, which the tests of unsorted lists rely on. The list holds pointers to
// records, so insertion takes the address of the pointer.
IniItem *addItem(IniSection *section, const char *key, const char *value) {
    IniItem *item = iniItemCreate(key, value, INI_PARSE_DEFAULT);
    EXPECT_NE(item, nullptr);
    EXPECT_EQ(iniListInsert(section->items, &item, 0), 1);
    return item;
}

TEST(Document, CreationDefaults) {
    Document file(iniCreate());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(iniListCount(file->sections), 0);
    EXPECT_EQ(file->current, nullptr);
    EXPECT_EQ(file->sorted, 1);
    EXPECT_EQ(file->uniqueNames, 1);
    EXPECT_EQ(file->caseSensitive, 0);
    EXPECT_EQ(file->lastLine, -1);
    // Stops the test here on null, since the next checks read through this pointer.
    ASSERT_NE(file->scratch, nullptr);
    EXPECT_EQ(file->scratch->size, 256u);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(file->scratch->bytes[i], 0);
    EXPECT_EQ(file->maxLineLength, 80);
    EXPECT_EQ(file->splitChar, 0);
    EXPECT_EQ(file->writeFlags, 0x0Eu);
    EXPECT_EQ(file->parseFlags, 0x02u);
    EXPECT_EQ(file->firstBadLine, -1);
    EXPECT_STREQ(file->path, "");
    EXPECT_EQ(file->lastWriteTime, 0u);
    // Destroying no document must simply return; reaching the end of the test is the check.
    iniDestroy(nullptr);
}

TEST(Document, RecordsAreTrimmedWithTheirDefaults) {
    IniSection *section = iniSectionCreate(" \t Server \r\n", 0);
    ASSERT_NE(section, nullptr);
    EXPECT_STREQ(section->name, "Server");
    EXPECT_EQ(section->sorted, 0);
    EXPECT_EQ(section->line, -1);
    EXPECT_EQ(iniListCount(section->items), 0);
    iniSectionDestroy(section);

    // The value loses its outer blanks first, which brings the quotes to its ends; only then can
    // they be stripped, leaving 8080 and the quote character remembered in the item.
    IniItem *item = iniItemCreate("  Port ", "  \"8080\"  ", INI_PARSE_DOUBLE_QUOTES);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->key, "Port");
    EXPECT_STREQ(item->value, "8080");
    EXPECT_EQ(item->quote, '"');
    EXPECT_EQ(item->line, -1);
    iniItemDestroy(item);
}

// Blanks go from both ends only, so the two spaces inside "x  y" stay. Byte 0xA0 does not count as
// a blank.
TEST(Document, TrimCopy) {
    struct Case {
        const char *text;
        const char *expected;
    } cases[] = {
        {"", ""}, {"   ", ""}, {"a", "a"}, {" \t\va b\f\r\n", "a b"}, {"x  y", "x  y"}, {"\xA0z\xA0", "\xA0z\xA0"}};
    for (const Case &c : cases) {
        // Text that is all blanks still gives an allocated empty string, not null, and the caller
        // frees each copy with iniFree.
        char *copy = iniTrimCopy(c.text);
        ASSERT_NE(copy, nullptr);
        EXPECT_STREQ(copy, c.expected) << "[" << c.text << "]";
        iniFree(copy);
    }
}

// One outer pair goes, and only if both ends match and the flags allow that kind: with 6, '"x"'
// becomes "x" and reports 39, the single quote. A lone quote stays, because a pair needs two
// characters, and blanks inside the quotes are kept.
TEST(Document, StripQuotes) {
    struct Case {
        const char *value;
        int flags;
        const char *expected;
        int quote;
    } cases[] = {
        {"\"  x  \"", 2, "  x  ", 34}, {"\"", 2, "\"", 0},          {"\"\"", 2, "", 34},
        {"'x'", 6, "x", 39},           {"'x'", 2, "'x'", 0},        {"\"x\"", 0, "\"x\"", 0},
        {"\"x\"", 4, "\"x\"", 0},      {"\"a\"b\"", 2, "a\"b", 34}, {"\"x'", 6, "\"x'", 0},
        {"'\"x\"'", 6, "\"x\"", 39},   {"\"'x'\"", 6, "'x'", 34},   {"", 6, "", 0},
    };
    for (const Case &c : cases) {
        // Created empty and without flags, so that creation strips nothing and the call under test
        // meets the raw text.
        IniItem *item = iniItemCreate("k", "", 0);
        ASSERT_NE(item, nullptr);
        iniFree(item->value);
        // No value in the table begins or ends with a blank, so this copy is exact.
        item->value = iniTrimCopy(c.value);
        // 99 is no result in the table, so a row expecting 0 shows that the field is written even
        // when nothing is stripped.
        item->quote = 99;
        EXPECT_EQ(iniStripQuotes(item, c.flags), c.quote) << c.value;
        EXPECT_EQ(item->quote, c.quote);
        EXPECT_STREQ(item->value, c.expected);
        iniItemDestroy(item);
    }
}

// Blanks at the ends do not count but inner ones do: "a b" follows "a  b" because b (98) is above
// a space (32) at the third character. Letters compare as capitals: Z (90) comes before _ (95),
// which small z (122) would not. Bytes beyond ASCII are not folded, and null sorts before the
// empty string.
TEST(Document, CompareText) {
    struct Case {
        const char *a;
        const char *b;
        int expected;
    } cases[] = {
        {"abc", "ABC  ", 0},        {"ab", "abc", -1},     {nullptr, "", -1},
        {"", nullptr, 1},           {nullptr, nullptr, 0}, {"   ", "", 0},
        {"  Server ", "server", 0}, {"a b", "a  b", 1},    {"a  b", "a b", -1},
        {"abc", "ab", 1},           {"Z", "_", -1},        {"_", "z", 1},
        {"ab ", "ab\t", 0},         {"\xE9", "\xC9", 1},   {"ab", "ab  x", -1},
        {"ab  x", "ab", 1},
    };
    for (const Case &c : cases) {
        // A null pointer must not be streamed as text, so the message names it instead.
        EXPECT_EQ(iniCompareText(c.a, c.b), c.expected) << (c.a ? c.a : "(none)") << " vs " << (c.b ? c.b : "(none)");
    }
}

TEST(Document, RecordComparatorsCompareNames) {
    IniSection *upper = iniSectionCreate("Alpha", 0);
    IniSection *lower = iniSectionCreate("alpha", 0);
    // Record comparators take what the list stores, the address of a record pointer. The key
    // comparators below take a plain name first and such an address second.
    EXPECT_EQ(iniCompareRecords(&upper, &lower), 0);
    // Byte order puts A (65) before a (97), so names that are equal without case differ here.
    EXPECT_EQ(iniCompareRecordsExact(&upper, &lower), -1);
    EXPECT_EQ(iniCompareKey("ALPHA", &lower), 0);
    EXPECT_EQ(iniCompareKeyExact("alpha", &lower), 0);
    EXPECT_EQ(iniCompareKeyExact("alphb", &lower), 1);
    iniSectionDestroy(upper);
    iniSectionDestroy(lower);
}

// Holds a sorted document of three sections with two items each. Sections are alpha 1, Server 2,
// Zeta 3, and in each section Address is 1 and Port is 2; the tests depend on these positions.
class Lookup : public ::testing::Test {
protected:
    void SetUp() override {
        file.reset(iniCreate());
        ASSERT_NE(file, nullptr);
        for (const char *name : {"Zeta", "Server", "alpha"}) {
            IniSection *section = addSection(file.get(), name);
            addItem(section, "Port", "80");
            addItem(section, "Address", "host");
        }
        // The records were appended in the reverse of their sorted order although the new document
        // is already marked sorted, so the lists must be put in order before a lookup relies on
        // that mark.
        iniSort(file.get());
    }
    Document file;
};

TEST_F(Lookup, IgnoresCaseAndSurroundingSpaceByDefault) {
    IniSection *found = iniFindSection(file.get(), "  server ");
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->name, "Server");
    // A successful lookup also makes the section the current one.
    EXPECT_EQ(file->current, found);
    EXPECT_EQ(iniFindSectionIndex(file.get(), "ZETA"), 3);
    // The second argument says whether case counts; items are looked up without the document, so
    // the caller has to pass it.
    EXPECT_NE(iniFindItem(found, 0, " port"), nullptr);
    EXPECT_EQ(iniFindItemIndex(found, 0, "address"), 1);
    // Only blanks around a name are ignored; one inside it makes a different name.
    EXPECT_EQ(iniFindItem(found, 0, "Po rt"), nullptr);
    EXPECT_EQ(iniFindSection(file.get(), "Ser ver"), nullptr);
    EXPECT_EQ(iniFindSection(nullptr, "Server"), nullptr);
    EXPECT_EQ(iniFindSection(file.get(), nullptr), nullptr);
    EXPECT_EQ(iniFindItem(nullptr, 0, "Port"), nullptr);
    EXPECT_EQ(iniFindItem(found, 0, nullptr), nullptr);
}

TEST_F(Lookup, CaseSensitiveComparesBytes) {
    file->caseSensitive = 1;
    // The order depends on the case setting, so changing it calls for a new sort: by bytes alpha
    // (97) moves from first to last, behind Server (83) and Zeta (90).
    iniSort(file.get());
    EXPECT_EQ(iniFindSection(file.get(), "server"), nullptr);
    IniSection *found = iniFindSection(file.get(), "Server");
    ASSERT_NE(found, nullptr);
    // The cache check compares bytes too.
    EXPECT_EQ(iniFindSection(file.get(), "SERVER"), nullptr);
    EXPECT_EQ(iniFindItem(found, 1, "port"), nullptr);
    EXPECT_NE(iniFindItem(found, 1, "Port"), nullptr);
}

TEST_F(Lookup, CurrentIsACache) {
    IniSection *server = iniFindSection(file.get(), "Server");
    ASSERT_NE(server, nullptr);
    // Rename the list entry behind the cache's back: a repeated lookup of the
    // cached name must answer from the cache, without searching.
    IniList *sections = file->sections;
    // With the list taken away a search has nothing to look through, so only the current section
    // can give the answer.
    file->sections = nullptr;
    EXPECT_EQ(iniFindSection(file.get(), "SERVER"), server);
    // The list must be back before the next lookup, which does search, and before the fixture
    // destroys the document.
    file->sections = sections;
    EXPECT_EQ(iniFindSection(file.get(), "Nowhere"), nullptr);
    // A failed lookup leaves the current section where it was.
    EXPECT_EQ(file->current, server);
}

// A lookup looks at and after the last two sections found first, where a
// walk in order goes next (perhaps with a look at another section between
// two steps); whatever happened to the list since, it finds the right one.
TEST_F(Lookup, AWalkInOrderAndAChangedListFindTheRightSections) {
    for (const char *name : {"b", "c", "d", "e"}) addSection(file.get(), name);
    // The order is now alpha, b, c, d, e, Server, Zeta, at positions 1 to 7.
    iniSort(file.get());
    // Finds the name once as a section and once as a position, and requires both to lead to the
    // same record.
    const auto check = [&](const char *name) {
        IniSection *found = iniFindSection(file.get(), name);
        const int position = iniFindSectionIndex(file.get(), name);
        ASSERT_GT(position, 0) << name;
        EXPECT_EQ(found, iniSectionAt(file.get(), position)) << name;
        EXPECT_EQ(file->current, found) << name;
    };
    for (const char *name : {"alpha", "b", "c", "d", "e", "Server", "Zeta", "e", "d", "b"}) check(name);
    // Returns to Zeta between the steps of a walk, so each step starts from a section far from the
    // next one.
    for (const char *name : {"Zeta", "b", "Zeta", "c", "Zeta", "d", "alpha", "Zeta"}) check(name);
    // The section the last lookup found moves: the one before it goes.
    IniSection *gone = nullptr;
    // Taking out alpha at position 1 moves every other section down by one, Zeta from 7 to 6, so a
    // remembered position is now off by one.
    iniListRemove(file->sections, 1, &gone);
    ASSERT_NE(gone, nullptr);
    // Removal hands the record to the caller, who must destroy it.
    iniSectionDestroy(gone);
    for (const char *name : {"c", "d", "Zeta", "Server"}) check(name);
    EXPECT_EQ(iniFindSection(file.get(), "alpha"), nullptr);
}

TEST_F(Lookup, UnsortedListsAreSearchedInOrder) {
    Document unsorted(iniCreate());
    // Must come before the sections are added, because addSection copies this flag into each of
    // them.
    unsorted->sorted = 0;
    IniSection *first = addSection(unsorted.get(), "b");
    addSection(unsorted.get(), "a");
    IniSection *second = addSection(unsorted.get(), " B ");
    (void)second;
    // " B " is trimmed and equals "b" without case, so two sections match and the first in the
    // list wins.
    EXPECT_EQ(iniFindSectionIndex(unsorted.get(), "B"), 1);
    EXPECT_EQ(iniFindSection(unsorted.get(), "b"), first);
    addItem(first, "k", "1");
    addItem(first, "K", "2");
    EXPECT_STREQ(iniFindItem(first, 0, "k")->value, "1");
    // With case counting, the earlier "k" no longer matches and the second item is found.
    EXPECT_STREQ(iniFindItem(first, 1, "K")->value, "2");
}

TEST_F(Lookup, SortMarksEverythingSorted) {
    Document doc(iniCreate());
    doc->sorted = 0;
    IniSection *b = addSection(doc.get(), "b_");
    addSection(doc.get(), "B");
    IniSection *a = addSection(doc.get(), "a");
    addItem(b, "z", "1");
    addItem(b, "Y", "2");
    addItem(b, "_", "3");
    // Makes the third section current before the sort; it moves to position 1, and current must
    // still point to the same record.
    ASSERT_NE(iniFindSection(doc.get(), "a"), nullptr);
    iniSort(doc.get());
    EXPECT_EQ(doc->sorted, 1);
    EXPECT_EQ(doc->current, a);
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(iniSectionAt(doc.get(), n)->sorted, 1);
    // B comes before b_ because it is the shorter of two names that begin alike. Items compare as
    // capitals, so Y (89) and Z (90) come before _ (95).
    EXPECT_EQ(qxtest::dumpDocument(doc.get()), "[a]@-1\n[B]@-1\n[b_]@-1\nY=2@-1\nz=1@-1\n_=3@-1\n");
}

TEST_F(Lookup, PositionalAccessors) {
    EXPECT_EQ(iniSectionCount(file.get()), 3);
    EXPECT_EQ(iniSectionCount(nullptr), 0);
    struct Case {
        int n;
        const char *name;
    } cases[] = {{1, "alpha"}, {2, "Server"}, {3, "Zeta"}, {0, nullptr}, {-1, nullptr}, {4, nullptr}};
    // Positions run from 1 to the count; 0, negative numbers and numbers past the end give null.
    for (const Case &c : cases) {
        IniSection *section = iniSectionAt(file.get(), c.n);
        if (c.name == nullptr) {
            EXPECT_EQ(section, nullptr) << c.n;
        } else {
            ASSERT_NE(section, nullptr) << c.n;
            EXPECT_STREQ(section->name, c.name);
            EXPECT_EQ(file->current, section);
        }
    }
    EXPECT_EQ(iniItemCount(file.get(), "server"), 2);
    EXPECT_EQ(iniItemCount(file.get(), "missing"), 0);
    // The accessor returns the item's key, not its value.
    EXPECT_STREQ(iniItemAt(file.get(), "SERVER", 1), "Address");
    EXPECT_STREQ(iniItemAt(file.get(), "SERVER", 2), "Port");
    EXPECT_EQ(iniItemAt(file.get(), "SERVER", 0), nullptr);
    EXPECT_EQ(iniItemAt(file.get(), "SERVER", -1), nullptr);
    EXPECT_EQ(iniItemAt(file.get(), "SERVER", 3), nullptr);
    EXPECT_EQ(iniItemAt(file.get(), "missing", 1), nullptr);
}

// Runs create until an attempt passes without an injected failure; every
// failed attempt must give none and leave nothing allocated. Returns the
// number of failed attempts.
template <typename Create, typename Destroy>
int walkCreation(Create create, Destroy destroy) {
    // n is the allocation that fails. A creation that needs three blocks fails for n = 1, 2 and 3,
    // passes at 4, and the walk returns 3.
    for (int64_t n = 1;; ++n) {
        // Must exist before create runs, and a new one each time starts the count again.
        qxtest::FailingAllocator failing(n);
        auto *made = create();
        if (!failing.failed()) {
            EXPECT_NE(made, nullptr);
            destroy(made);
            EXPECT_EQ(failing.outstanding(), 0);
            return static_cast<int>(n - 1);
        }
        EXPECT_EQ(made, nullptr) << "allocation " << n;
        // Checked before the clean-up below, so blocks kept by a failed creation are still
        // counted.
        EXPECT_EQ(failing.outstanding(), 0) << "allocation " << n;
        if (made != nullptr) destroy(made);
    }
}

// However many blocks a record takes, failing any one of them gives none and
// leaves nothing; each walk fails at least once before a creation succeeds.
TEST(OutOfMemory, CreatingAnyRecordFailsWholeAtEveryAllocation) {
    EXPECT_GT(walkCreation(iniCreate, iniDestroy), 0);
    EXPECT_GT(walkCreation([] { return iniSectionCreate(" s ", 1); }, iniSectionDestroy), 0);
    // The quoted value takes the creation through quote stripping as well, so failures there are
    // covered.
    EXPECT_GT(walkCreation([] { return iniItemCreate("k", "\"v\"", 2); }, iniItemDestroy), 0);
    EXPECT_GT(walkCreation([] { return iniTrimCopy("  text "); }, iniFree), 0);
}

}  // namespace
