// iniSetValue: replacing and inserting into sorted and unsorted documents,
// trimming, quotes, refused names, and every out-of-memory point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qxini/ini.h"
#include "qxtest/documents.h"
#include "qxtest/fixtures.h"

namespace {

using qxtest::Document;
using qxtest::dumpDocument;
using qxtest::LineNumbers;

// Walks the 1-based positions in list order, so the result shows where a section was inserted. The
// names are copied into strings and stay valid after later edits.
std::vector<std::string> sectionNames(IniFile *file) {
    std::vector<std::string> names;
    for (int i = 1; i <= iniSectionCount(file); ++i) names.push_back(iniSectionAt(file, i)->name);
    return names;
}

// Lists the keys by position, not by lookup, so two items with the same key both appear, side by
// side or wherever they landed.
std::vector<std::string> keys(IniFile *file, const char *section) {
    std::vector<std::string> names;
    for (int i = 1; i <= iniItemCount(file, section); ++i) names.push_back(iniItemAt(file, section, i));
    return names;
}

const char *sortedText = "[Alpha]\r\nb = 2\r\nd = 4\r\n[Gamma]\r\nx = 1\r\n";

TEST(SetValue, NewSectionOfSortedDocumentLandsAtItsPlace) {
    qxtest::TempDir dir;
    Document file = qxtest::loadText(dir.file("sorted.ini"), sortedText);
    ASSERT_TRUE(file);
    ASSERT_EQ(iniSetValue(file.get(), "beta", "key", "v", 0), 1);
    // The order ignores case: by byte value the lower-case "beta" would come after "Gamma".
    EXPECT_EQ(sectionNames(file.get()), (std::vector<std::string>{"Alpha", "beta", "Gamma"}));
    IniSection *created = iniSectionAt(file.get(), 2);
    // A record that was set rather than read from a file has no line, which -1 marks.
    EXPECT_EQ(created->line, -1);
    EXPECT_EQ(created->sorted, 1);
    EXPECT_EQ(file->current, created);
    IniItem *item = iniFindItem(created, 0, "key");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->line, -1);
}

TEST(SetValue, NewKeysOfSortedSectionLandAtTheirPlaceAndAreFound) {
    qxtest::TempDir dir;
    Document file = qxtest::loadText(dir.file("sorted.ini"), sortedText);
    ASSERT_TRUE(file);
    // The three keys cover the end, the front and the middle of the list. "C" must land between b
    // and d, while a byte order would put it first. The section is found as "alpha" although it is
    // stored as "Alpha".
    for (const char *key : {"e", "a", "C"}) ASSERT_EQ(iniSetValue(file.get(), "alpha", key, key, 0), 1);
    EXPECT_EQ(keys(file.get(), "Alpha"), (std::vector<std::string>{"a", "b", "C", "d", "e"}));
    const char *out = nullptr;
    // Each key is asked for in a case or position that exercises the list after the inserts,
    // including b, which was there before them.
    for (const char *key : {"A", "c", "E", "b"}) EXPECT_EQ(iniGetString(file.get(), "ALPHA", key, &out), 1) << key;
}

TEST(SetValue, UnsortedDocumentAppends) {
    Document file = qxtest::newDocument();
    // Cleared while the document is still empty, so no record was placed under the sorted rule.
    file->sorted = 0;
    for (const char *section : {"Zulu", "Alpha", "Mike"})
        for (const char *key : {"z", "a"}) ASSERT_EQ(iniSetValue(file.get(), section, key, "v", 0), 1);
    EXPECT_EQ(sectionNames(file.get()), (std::vector<std::string>{"Zulu", "Alpha", "Mike"}));
    EXPECT_EQ(keys(file.get(), "Alpha"), (std::vector<std::string>{"z", "a"}));
    // A new section takes over the document's setting: 0 here, 1 in the sorted document above.
    EXPECT_EQ(iniSectionAt(file.get(), 1)->sorted, 0);
}

TEST(SetValue, ReplacesWithUniqueNamesKeepingKeyAndLine) {
    qxtest::TempDir dir;
    Document file = qxtest::loadText(dir.file("sorted.ini"), sortedText);
    ASSERT_TRUE(file);
    // Two replacements in a row cover both kinds of old value: the first call replaces the loaded
    // text, the second the text that the first call stored.
    ASSERT_EQ(iniSetValue(file.get(), "Alpha", "B", "  new value  ", '"'), 1);
    ASSERT_EQ(iniSetValue(file.get(), "Alpha", "B", "  newer  ", '\''), 1);
    IniItem *item = iniFindItem(iniFindSection(file.get(), "Alpha"), 0, "b");
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->key, "b");
    EXPECT_STREQ(item->value, "newer");
    EXPECT_EQ(item->line, 2);
    EXPECT_EQ(item->quote, '\'');
    EXPECT_EQ(iniItemCount(file.get(), "Alpha"), 2);
}

// A loaded item's value lies in the item's own block until iniSetValue
// replaces it; the replacement is a block the caller may free and replace.
// A loaded item taken out of its section can be destroyed on its own, before
// the others.
TEST(SetValue, TextsOfLoadedItemsStayFreeable) {
    qxtest::TempDir dir;
    Document file = qxtest::loadText(dir.file("sorted.ini"), sortedText);
    ASSERT_TRUE(file);
    ASSERT_EQ(iniSetValue(file.get(), "Alpha", "B", "replaced", 0), 1);
    IniSection *alpha = iniFindSection(file.get(), "Alpha");
    IniItem *item = iniFindItem(alpha, 0, "b");
    ASSERT_NE(item, nullptr);
    // Allowed only because the value was replaced above; freeing the value of an untouched loaded
    // item would pass a pointer into the middle of the item's block.
    iniFree(item->value);
    item->value = iniTrimCopy("  mine  ");
    ASSERT_NE(item->value, nullptr);
    IniItem *removed = nullptr;
    // Position 2 is d, as b holds position 1. The list hands the item back through the last
    // argument, and the test then has to destroy it itself.
    iniListRemove(alpha->items, 2, &removed);
    ASSERT_NE(removed, nullptr);
    EXPECT_STREQ(removed->key, "d");
    iniItemDestroy(removed);
    EXPECT_EQ(iniItemCount(file.get(), "Alpha"), 1);
    const char *value = nullptr;
    EXPECT_EQ(iniGetString(file.get(), "Alpha", "B", &value), 1);
    EXPECT_STREQ(value, "mine");
}

TEST(SetValue, WithoutUniqueNamesAddsASecondItem) {
    qxtest::TempDir dir;
    Document file = qxtest::loadText(dir.file("sorted.ini"), sortedText);
    ASSERT_TRUE(file);
    file->uniqueNames = 0;
    ASSERT_EQ(iniSetValue(file.get(), "Alpha", "b", "again", 0), 1);
    // The new item joins the existing b in sorted position instead of going to the end after d.
    EXPECT_EQ(keys(file.get(), "Alpha"), (std::vector<std::string>{"b", "b", "d"}));
}

TEST(SetValue, TrimsButKeepsGivenQuotesAndStoresTheQuoteApart) {
    Document file = qxtest::newDocument();
    const struct {
        const char *value;
        int32_t quote;
        const char *stored;
    } cases[] = {{"  padded \t", 0, "padded"},
                 {"\"quoted\"", 0, "\"quoted\""},
                 {" \"both\" ", '"', "\"both\""},
                 {"Line0001 text", '\'', "Line0001 text"}};
    // All cases write the same section and key, so the first one inserts and the others replace
    // both value and quote. In the third, the outer blanks go, the quotes in the text stay, and
    // the given quote is kept only in the item's quote field.
    for (const auto &c : cases) {
        ASSERT_EQ(iniSetValue(file.get(), "S", "k", c.value, c.quote), 1);
        IniItem *item = iniFindItem(iniFindSection(file.get(), "S"), 0, "k");
        ASSERT_NE(item, nullptr);
        EXPECT_STREQ(item->value, c.stored);
        EXPECT_EQ(item->quote, c.quote);
    }
}

TEST(SetValue, KeysThatLookLikeContinuationsAreStoredAsGiven) {
    Document file = qxtest::newDocument();
    ASSERT_EQ(iniSetValue(file.get(), "S", "  Desc Line0001 ", "x", 0), 1);
    // Only the outer blanks are trimmed; the blank inside the key and its Line0001 ending stay.
    EXPECT_EQ(keys(file.get(), "S"), (std::vector<std::string>{"Desc Line0001"}));
}

TEST(SetValue, RefusesEmptyNamesTouchingNothing) {
    qxtest::TempDir dir;
    Document file = qxtest::loadText(dir.file("sorted.ini"), sortedText);
    ASSERT_TRUE(file);
    IniSection *gamma = iniFindSection(file.get(), "Gamma");
    const std::string before = dumpDocument(file.get(), LineNumbers::hidden);
    EXPECT_EQ(iniSetValue(file.get(), "", "k", "v", 0), INI_ERR_EMPTY_NAME);
    EXPECT_EQ(iniSetValue(file.get(), "Alpha", "", "v", 0), INI_ERR_EMPTY_NAME);
    EXPECT_EQ(dumpDocument(file.get(), LineNumbers::hidden), before);
    // Loading left the last section read as current. A refused call keeps it, unlike a call that
    // runs out of memory, which leaves none.
    EXPECT_EQ(file->current, gamma);
}

// Names are stored trimmed; byte for byte, a name with blanks at its ends
// still finds the record it would be stored as, so no second one appears.
TEST(SetValue, NamesWithBlanksFindTheirRecordsCaseSensitive) {
    Document file = qxtest::newDocument();
    // Set before the first insert, so both calls compare names byte for byte and only trimming can
    // make " a\t" match "a".
    file->caseSensitive = 1;
    ASSERT_EQ(iniSetValue(file.get(), "a", "k", "1", 0), 1);
    ASSERT_EQ(iniSetValue(file.get(), " a\t", "  k ", "2", 0), 1);
    ASSERT_EQ(iniSectionCount(file.get()), 1);
    EXPECT_EQ(iniItemCount(file.get(), "a"), 1);
    const char *value = nullptr;
    ASSERT_EQ(iniGetString(file.get(), "a", "k", &value), 1);
    EXPECT_STREQ(value, "2");
}

// A blank name would be stored empty, and no line carries an empty name.
TEST(SetValue, BlankSectionNameOrKeyIsRefused) {
    Document file = qxtest::newDocument();
    EXPECT_EQ(iniSetValue(file.get(), "   ", "k", "v", 0), INI_ERR_EMPTY_NAME);
    EXPECT_EQ(iniSetValue(file.get(), "S", " \t", "v", 0), INI_ERR_EMPTY_NAME);
    // The second call names a valid section, so a count of 0 also shows that no empty S is left
    // behind when its key is refused.
    EXPECT_EQ(iniSectionCount(file.get()), 0);
}

// Each allocation of a call in turn fails: -12, nothing this call made is left,
// a replaced value stays, current is none; the walk ends at the first success.
TEST(SetValue, OutOfMemoryAtEveryAllocation) {
    // One case for each path through the call: section and item both new, item new in an existing
    // section, and value replaced.
    const struct {
        const char *name;
        const char *section;
        const char *key;
    } cases[] = {{"new section", "Beta", "k"}, {"new key", "Alpha", "c"}, {"replace", "Alpha", "b"}};
    for (const auto &c : cases) {
        qxtest::TempDir dir;
        Document file = qxtest::loadText(dir.file("sorted.ini"), sortedText);
        ASSERT_TRUE(file);
        const std::string before = dumpDocument(file.get(), LineNumbers::hidden);
        int failAt = 1;
        // The same document serves every round, which works only because a failed call leaves it
        // as it was. A call with two allocations would fail at 1 and 2 and succeed at 3.
        for (;; ++failAt) {
            qxtest::FailingAllocator allocator(failAt);
            const int result = iniSetValue(file.get(), c.section, c.key, "value", 0);
            if (!allocator.failed()) {
                EXPECT_EQ(result, 1) << c.name;
                break;
            }
            EXPECT_EQ(result, INI_ERR_NOMEM) << c.name << " at " << failAt;
            EXPECT_EQ(allocator.outstanding(), 0) << c.name << " at " << failAt;
            EXPECT_EQ(file->current, nullptr);
            EXPECT_EQ(dumpDocument(file.get(), LineNumbers::hidden), before) << c.name << " at " << failAt;
        }
        // Proves that at least one allocation was made to fail; otherwise the loop would end at
        // once without having checked anything.
        EXPECT_GT(failAt, 1) << c.name;
        const char *out = nullptr;
        EXPECT_EQ(iniGetString(file.get(), c.section, c.key, &out), 1);
        EXPECT_STREQ(out, "value");
    }
}

}  // namespace
