// Saving with INI_WRITE_KEEP_LAYOUT: tables of small files before and after
// an edit of the document, each checked byte for byte and read back as the
// document; the save's safety on every failure; and a seeded run of random
// files and edits that holds the invariant.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "qxini/ini.h"
#include "qxtest/documents.h"
#include "qxtest/fixtures.h"
#include "support/edits.h"
#include "support/file_faults.h"

namespace {

using qxtest::Document;
using qxtest::dumpDocument;
using qxtest::LineNumbers;

using qxtest::Edit;
using qxtest::removeKey;
using qxtest::removeSection;
using qxtest::set;
Edit lineLength(int length) {
    return [=](IniFile *file) { file->maxLineLength = length; };
}

struct Case {
    const char *name;
    std::string before;
    std::vector<Edit> edits;
    std::string after;
    uint32_t parseFlags = INI_PARSE_DEFAULT;
    int sorted = 1;
};

// Loads before, edits, saves with the flag over the same file; the file must
// then hold after and read back as the edited document.
void check(const Case &c) {
    SCOPED_TRACE(c.name);
    qxtest::TempDir dir;
    const std::string path = dir.file("site.ini");
    qxtest::writeFile(path, c.before);
    Document file = qxtest::newDocument();
    file->parseFlags = c.parseFlags;
    file->sorted = c.sorted;
    ASSERT_EQ(iniLoadFile(file.get(), path.c_str()), 0);
    for (const Edit &edit : c.edits) edit(file.get());
    file->writeFlags |= INI_WRITE_KEEP_LAYOUT;
    ASSERT_EQ(iniSaveFile(file.get(), path.c_str()), 0);
    EXPECT_EQ(qxtest::readFile(path), c.after);
    Document back = qxtest::newDocument();
    back->parseFlags = c.parseFlags;
    back->sorted = c.sorted;
    ASSERT_EQ(iniLoadFile(back.get(), path.c_str()), 0);
    // Keys before any header that are all gone leave no line for their section.
    const auto dumped = [](const IniFile *document) {
        std::string text = dumpDocument(document, LineNumbers::hidden, qxtest::Quotes::hidden);
        if (text.starts_with("[(null)]\n") && (text.size() == 9 || text[9] == '[')) text.erase(0, 9);
        return text;
    };
    EXPECT_EQ(dumped(back.get()), dumped(file.get()));
    EXPECT_EQ(qxtest::folderEntries(dir.path()), std::vector<std::string>{"site.ini"});
}

// Saves file over path, the save's allocations failing one after another
// until a save needs no failing one, which must succeed: each failed save
// returns INI_ERR_NOMEM and leaves the target as before, no other file in
// the folder, the caller's current section where it was and no memory held.
void saveFailingEachAllocation(IniFile *file, const std::string &path, const std::filesystem::path &folder,
                               const std::string &before) {
    IniSection *const current = file->current;
    for (int failAt = 1;; ++failAt) {
        qxtest::FailingAllocator allocator(failAt);
        const int result = iniSaveFile(file, path.c_str());
        const bool succeeded = !allocator.failed();
        if (succeeded) {
            ASSERT_EQ(result, 0);
        } else {
            ASSERT_EQ(result, INI_ERR_NOMEM) << "allocation " << failAt;
            ASSERT_EQ(qxtest::readFile(path), before) << "allocation " << failAt;
        }
        EXPECT_EQ(file->current, current) << "allocation " << failAt;
        EXPECT_EQ(allocator.outstanding(), 0) << "allocation " << failAt;
        EXPECT_EQ(qxtest::folderEntries(folder), std::vector<std::string>{"site.ini"});
        if (succeeded) return;
    }
}

// Saves file over path, its writes and flushes failing one after another
// until a save needs no failing one: each failed save returns INI_ERR_WRITE
// and leaves the target as before and no other file in the folder.
void saveFailingEachWrite(IniFile *file, const std::string &path, const std::filesystem::path &folder,
                          const std::string &before) {
    for (int failAt = 1;; ++failAt) {
        qxtest::WriteFaults faults(failAt);
        const int result = iniSaveFile(file, path.c_str());
        if (!faults.failed()) break;
        EXPECT_EQ(result, INI_ERR_WRITE) << "output operation " << failAt;
        EXPECT_EQ(qxtest::readFile(path), before);
        EXPECT_EQ(qxtest::folderEntries(folder), std::vector<std::string>{"site.ini"});
    }
}

const std::string commented = "; site settings\n"
                              "[Server]\n"
                              "  Port   =   80   \n"
                              "; the name shown\n"
                              "Name=main\n"
                              "\n"
                              "; hosts follow\n"
                              "[Hosts]\n"
                              "h1 : One\n"
                              "not a key line\n";

TEST(KeepLayout, ChangedValuesKeepEverythingElse) {
    const Case cases[] = {
        {"value in odd spacing",
         commented,
         {set("Server", "Port", "8080")},
         "; site settings\n[Server]\n  Port   =   8080   \n; the name shown\nName=main\n\n; hosts follow\n"
         "[Hosts]\nh1 : One\nnot a key line\n"},
        {"key spelled otherwise", "[server]\nNAME = a\n", {set("Server", "name", "b")}, "[server]\nNAME = b\n"},
        {"quote added and kept",
         "[a]\nx = 1\ny = \"two words\"\n",
         {set("a", "x", "one two", '"'), set("a", "y", "three", '"')},
         "[a]\nx = \"one two\"\ny = \"three\"\n"},
        {"empty value filled",
         "[a]\nx =\ny=\n",
         {set("a", "x", "1"), set("a", "y", "2")},
         "[a]\nx = 1\ny=2\n",
         INI_PARSE_DEFAULT | INI_PARSE_EMPTY_VALUES},
        {"colon separator",
         "[a]\nx: 1\ny:=2\n",
         {set("a", "x", "3"), set("a", "y", "4")},
         "[a]\nx: 3\ny:=4\n",
         INI_PARSE_DEFAULT | INI_PARSE_COLON},
        {"repeated key: the later line changes",
         "[a]\nx = 1\n; again\nx = 2\n",
         {set("a", "x", "3")},
         "[a]\nx = 1\n; again\nx = 3\n"},
        {"repeated section",
         "[a]\nx = 1\n[b]\ny = 2\n[A]\nx = 5\n",
         {set("a", "x", "6")},
         "[a]\nx = 1\n[b]\ny = 2\n[A]\nx = 6\n"},
        // Keys out of sorted order, and a repeat, in a section that stays and
        // in the one that changes.
        {"keys out of order",
         "[b]\nZ = 1\nk = 1\nK = 2\n[a]\ny = 1\nx = 1\n",
         {set("a", "y", "2")},
         "[b]\nZ = 1\nk = 1\nK = 2\n[a]\ny = 2\nx = 1\n"},
    };
    for (const Case &c : cases) check(c);
}

TEST(KeepLayout, AddedItemsFollowTheirSectionAndNewSectionsGoLast) {
    const Case cases[] = {
        {"existing section, after its last item line",
         "[a]\n  x=1\n; about b\n[b]\ny = 2\n",
         {set("a", "z", "3"), set("a", "w", "4")},
         "[a]\n  x=1\n  w=4\n  z=3\n; about b\n[b]\ny = 2\n"},
        {"empty section, after its header",
         "[a]\n; nothing yet\n[b]\ny = 2\n",
         {set("a", "k", "v")},
         "[a]\nk = v\n; nothing yet\n[b]\ny = 2\n"},
        {"repeated section, after the last item line of all",
         "[a]\nx = 1\n[b]\ny = 2\n[a]\nw = 0\n\n",
         {set("a", "z", "3")},
         "[a]\nx = 1\n[b]\ny = 2\n[a]\nw = 0\nz = 3\n\n"},
        {"new sections at the end in the document's order",
         "[m]\nx=1\n",
         {set("z", "k", "1"), set("b", "k", "2")},
         "[m]\nx=1\n\n[b]\nk=2\n\n[z]\nk=1\n"},
        {"new section after a trailing blank line",
         "[m]\nx = 1\n\n",
         {set("n", "k", "v")},
         "[m]\nx = 1\n\n[n]\nk = v\n"},
        {"last line without a break",
         "[m]\nx = 1",
         {set("m", "y", "2"), set("n", "k", "v")},
         "[m]\nx = 1\ny = 2\n\n[n]\nk = v\n"},
        {"empty file", "", {set("a", "x", "1")}, "[a]\r\nx = 1\r\n"},
        {"keys before any header",
         "; top\nx: 1\n[a]\ny: 2\n",
         {set("(null)", "z", "3")},
         "; top\nx: 1\nz: 3\n[a]\ny: 2\n",
         INI_PARSE_DEFAULT | INI_PARSE_COLON},
        {"first keys before any header",
         "; top\n[a]\ny = 2\n",
         {set("(null)", "z", "3")},
         "z = 3\n; top\n[a]\ny = 2\n",
         INI_PARSE_DEFAULT | INI_PARSE_COLON},
    };
    for (const Case &c : cases) check(c);
}

TEST(KeepLayout, RemovedRecordsLoseTheirLines) {
    const std::string sections = "[a]\nx=1\n\n; about b\n; second line\n[b]\ny=2\n; inside b\n\n; about c\n[c]\nz=3\n";
    const Case cases[] = {
        {"a key", "[a]\nx = 1\n; keep\ny = 2\n", {removeKey("a", "x")}, "[a]\n; keep\ny = 2\n"},
        {"a repeated key, every line of it", "[a]\nx = 1\ny = 2\nx = 3\n", {removeKey("a", "x")}, "[a]\ny = 2\n"},
        {"a section with the comments directly above it",
         sections,
         {removeSection("b")},
         "[a]\nx=1\n\n; about c\n[c]\nz=3\n"},
        {"the last section",
         sections,
         {removeSection("c")},
         "[a]\nx=1\n\n; about b\n; second line\n[b]\ny=2\n; inside b\n\n"},
        {"a repeated section, every part of it",
         "[a]\nx=1\n[b]\ny=2\n[a]\nz=3\n[c]\n",
         {removeSection("a")},
         "[b]\ny=2\n[c]\n"},
        {"a key then its whole section", "[a]\nx=1\n[b]\n", {removeKey("a", "x"), removeSection("b")}, "[a]\n"},
        {"continuation lines with the key",
         "[a]\nD Line0001 = ab\n; mid\nD Line0002 = cd\nE = 1\n",
         {removeKey("a", "D")},
         "[a]\n; mid\nE = 1\n"},
    };
    for (const Case &c : cases) check(c);
}

TEST(KeepLayout, ContinuationLinesGrowAndShrink) {
    // With maxLineLength 40 and " = " a part holds 24 characters after "Desc".
    const std::string a24(24, 'a');
    const std::string b24(24, 'b');
    const std::string two = "[s]\nDesc Line0001 = " + a24 + "\nDesc Line0002 = bbbb\nNext = 1\n";
    const std::string grown = a24 + b24 + "cc";
    const Case cases[] = {
        {"grown: the unchanged part stays, a part is added",
         two,
         {lineLength(40), set("s", "Desc", grown)},
         "[s]\nDesc Line0001 = " + a24 + "\nDesc Line0002 = " + b24 + "\nDesc Line0003 = cc\nNext = 1\n"},
        {"shrunk to fewer parts",
         "[s]\nDesc Line0001 = " + a24 + "\nDesc Line0002 = " + b24 + "\nDesc Line0003 = cc\n",
         {lineLength(40), set("s", "Desc", a24 + "xxxxxxxxxx")},
         "[s]\nDesc Line0001 = " + a24 + "\nDesc Line0002 = xxxxxxxxxx\n"},
        {"shrunk to one line", two, {lineLength(40), set("s", "Desc", "short")}, "[s]\nDesc = short\nNext = 1\n"},
        {"no limit: one line", two, {lineLength(-1), set("s", "Desc", grown)}, "[s]\nDesc = " + grown + "\nNext = 1\n"},
        {"hand-written parts keep their keys",
         "[s]\nDesc Line1 = \"ab\"\nDesc Line2 = \"cd\"\n",
         {lineLength(40), set("s", "Desc", "ab" + std::string(30, 'e'), '"')},
         "[s]\nDesc Line1 = \"ab" + std::string(20, 'e') + "\"\nDesc Line2 = \"" + std::string(10, 'e') + "\"\n"},
        {"a long new value is split",
         "[s]\nx = 1\n",
         {lineLength(40), set("s", "Desc", a24 + b24)},
         "[s]\nx = 1\nDesc Line0001 = " + a24 + "\nDesc Line0002 = " + b24 + "\n"},
        {"no cut next to white space when unquoted",
         "[s]\nx = 1\n",
         {lineLength(40), set("s", "Desc", std::string(23, 'a') + " b" + std::string(10, 'c'))},
         "[s]\nx = 1\nDesc Line0001 = " + std::string(22, 'a') + "\nDesc Line0002 = a b" + std::string(10, 'c') + "\n"},
    };
    for (const Case &c : cases) check(c);
}

TEST(KeepLayout, LineBreaksAndByteOrderMarkStay) {
    for (const std::string lineBreak : {"\n", "\r\n", "\r"}) {
        const auto text = [&](std::vector<std::string> lines) {
            std::string joined;
            for (const std::string &line : lines) joined += line + lineBreak;
            return joined;
        };
        check({"line break",
               text({"; c", "[a]", "x = 1", "", "[b]", "y = 2"}),
               {set("a", "x", "2"), set("a", "z", "3"), set("c", "k", "v"), removeKey("b", "y")},
               text({"; c", "[a]", "x = 2", "z = 3", "", "[b]", "", "[c]", "k = v"})});
    }
    check({"mixed breaks: new lines take the first",
           "[a]\r\nx = 1\ny = 2\r\n",
           {set("a", "z", "3")},
           "[a]\r\nx = 1\ny = 2\r\nz = 3\r\n"});
    check({"byte-order mark", "\xEF\xBB\xBF[a]\nx = 1\n", {set("a", "x", "2")}, "\xEF\xBB\xBF[a]\nx = 2\n"});
    check({"a leading break the reader skips", "\n[a]\nx = 1\n", {set("a", "x", "2")}, "\n[a]\nx = 2\n"});
}

TEST(KeepLayout, AnUnchangedDocumentLeavesTheFileByteForByte) {
    const std::string odd = "\xEF\xBB\xBF; odd\r\n[b]\r\n  y  =  \"q\"  \r\nbad\r\n[a]\nx=1\rx=2\n\n[B]\ty = 3\nD "
                            "Line1 = a\nD Line2 = b\n=\n[c";
    for (const uint32_t flags : {INI_PARSE_DEFAULT, INI_PARSE_DEFAULT | INI_PARSE_COLON | INI_PARSE_EMPTY_VALUES}) {
        check({"unchanged", odd, {}, odd, flags});
        // A change and its undoing is no change either.
        check({"changed back", odd, {set("a", "x", "9"), set("a", "x", "2")}, odd, flags});
    }
}

TEST(KeepLayout, WithoutATargetOrWithoutTheFlagTheDocumentIsWrittenAnew) {
    qxtest::TempDir dir;
    const std::string path = dir.file("site.ini");
    Document file = qxtest::loadText(path, "; gone\n[b]\ny = 2\n[a]\nx = 1\n");
    ASSERT_TRUE(file);
    const std::string canonical = "[a]\r\nx = 1\r\n\r\n[b]\r\ny = 2\r\n\r\n";
    std::filesystem::remove(path);
    file->writeFlags |= INI_WRITE_KEEP_LAYOUT;
    ASSERT_EQ(iniSaveFile(file.get(), path.c_str()), 0);
    EXPECT_EQ(qxtest::readFile(path), canonical);

    qxtest::writeFile(path, "; kept?\n[a]\nx = 1\n[b]\ny = 2\n");
    file->writeFlags &= ~static_cast<uint32_t>(INI_WRITE_KEEP_LAYOUT);
    ASSERT_EQ(iniSaveFile(file.get(), path.c_str()), 0);
    EXPECT_EQ(qxtest::readFile(path), canonical);
}

// A target whose lines cannot be read (the system refuses to open it, or it is
// a folder) is saved as without the flag: written anew, or refused as a target.
TEST(KeepLayout, ATargetThatCannotBeReadIsSavedAsWithoutTheFlag) {
    qxtest::TempDir dir;
    const std::string path = dir.file("site.ini");
    Document file = qxtest::loadText(path, "; gone\n[a]\nx = 1\n");
    ASSERT_TRUE(file);
    file->writeFlags |= INI_WRITE_KEEP_LAYOUT;
    {
        qxtest::FileFaults faults(qxtest::FileFaults::Operation::openRead, path);
        ASSERT_EQ(iniSaveFile(file.get(), path.c_str()), 0);
        EXPECT_EQ(faults.fired(), 1);
    }
    EXPECT_EQ(qxtest::readFile(path), "[a]\r\nx = 1\r\n\r\n");

    const std::string folder = dir.file("folder.ini");
    std::filesystem::create_directory(folder);
    EXPECT_EQ(iniSaveFile(file.get(), folder.c_str()), INI_ERR_ACCESS);
    file->writeFlags = INI_WRITE_SPACED | INI_WRITE_KEEP_LAYOUT;
    EXPECT_EQ(iniSaveFile(file.get(), folder.c_str()), INI_ERR_OPEN_WRITE);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_EQ(qxtest::folderEntries(dir.path()), (std::vector<std::string>{"folder.ini", "site.ini"}));
}

TEST(KeepLayout, APlainSaveReadsTheTargetBeforeTruncatingIt) {
    qxtest::TempDir dir;
    const std::string path = dir.file("site.ini");
    Document file = qxtest::loadText(path, "; c\n[a]\nx = 1\n");
    ASSERT_TRUE(file);
    ASSERT_EQ(iniSetValue(file.get(), "a", "x", "2", 0), 1);
    file->writeFlags = INI_WRITE_KEEP_LAYOUT;
    ASSERT_EQ(iniSaveFile(file.get(), path.c_str()), 0);
    EXPECT_EQ(qxtest::readFile(path), "; c\n[a]\nx = 2\n");
}

// The file is read when it is saved, and another writer's changes since the
// load stay: only what this document changed is applied.
TEST(KeepLayout, TheTextIsReadAtSaveTimeAndAnotherWritersChangesStay) {
    qxtest::TempDir dir;
    const std::string path = dir.file("site.ini");
    Document file = qxtest::loadText(path, "[a]\nx = 1\ny = 1\n");
    ASSERT_TRUE(file);
    qxtest::writeFile(path, "; theirs\n[a]\nx = 1\ny = 2\nextra = e\n");
    ASSERT_EQ(iniSetValue(file.get(), "a", "x", "2", 0), 1);
    file->writeFlags |= INI_WRITE_KEEP_LAYOUT;
    ASSERT_EQ(iniSaveFile(file.get(), path.c_str()), 0);
    EXPECT_EQ(qxtest::readFile(path), "; theirs\n[a]\nx = 2\ny = 2\nextra = e\n");
    // Saved again without a change, the document still undoes nothing.
    qxtest::writeFile(path, "[a]\nx = 2\ny = 3\n");
    ASSERT_EQ(iniSaveFile(file.get(), path.c_str()), 0);
    EXPECT_EQ(qxtest::readFile(path), "[a]\nx = 2\ny = 3\n");
}

// A save that only gives keys new values respells their lines where they
// stand. When that text does not read as the document, because the file is
// not what the document was loaded from or the document changed in a way
// nobody logged, the save edits the whole text as before, from the text as
// it was read.
TEST(KeepLayout, AnEditInPlaceThatDoesNotReadAsTheDocumentGivesWayToTheWholeEdit) {
    struct Behind {
        const char *name;
        // False when the change could not be made unseen.
        std::function<bool(const std::string &path, IniFile *file)> change;
        std::string after;
    };
    const Behind cases[] = {
        {"a value the caller replaced itself",
         [](const std::string &, IniFile *file) {
             IniItem *item = iniFindItem(iniFindSection(file, "a"), file->caseSensitive, "y");
             // A value read from the file lies in its record's block, which
             // stays the library's to free.
             item->value = iniTrimCopy("9");
             return true;
         },
         "; c\n[a]\nx = 2\ny = 9\n"},
        {"another writer's change of the same size, its time put back",
         [](const std::string &path, IniFile *file) {
             const auto time = std::filesystem::last_write_time(path);
             qxtest::writeFile(path, "; c\n[a]\nx = 1\ny = 5\n");
             std::filesystem::last_write_time(path, time);
             Document now = qxtest::newDocument();
             return iniLoadFile(now.get(), path.c_str()) == 0 && now->lastWriteTime == file->lastWriteTime;
         },
         "; c\n[a]\nx = 2\ny = 1\n"},
    };
    for (const Behind &c : cases) {
        SCOPED_TRACE(c.name);
        qxtest::TempDir dir;
        const std::string path = dir.file("site.ini");
        Document file = qxtest::loadText(path, "; c\n[a]\nx = 1\ny = 1\n");
        ASSERT_TRUE(file);
        ASSERT_EQ(iniSetValue(file.get(), "a", "x", "2", 0), 1);
        // The last case: where the time does not come back as it was (wine),
        // the save sees the other writer and merges, which other tests cover.
        if (!c.change(path, file.get())) GTEST_SKIP() << "the file system does not put a file's time back exactly";
        file->writeFlags |= INI_WRITE_KEEP_LAYOUT;
        ASSERT_EQ(iniSaveFile(file.get(), path.c_str()), 0);
        EXPECT_EQ(qxtest::readFile(path), c.after);
    }
}

// A key whose line already gives the value it is set to keeps its line, as
// the whole edit keeps it, even when the log says the value changed.
TEST(KeepLayout, ALineThatAlreadyGivesTheNewValueStays) {
    struct Already {
        const char *name;
        uint32_t loadFlags;
        std::function<void(IniFile *file)> edit;
    };
    const Already cases[] = {
        {"the reading options strip quotes since the load", 0,
         [](IniFile *file) {
             file->parseFlags = INI_PARSE_DOUBLE_QUOTES;
             ASSERT_EQ(iniSetValue(file, "a", "k", "v", 0), 1);
         }},
        {"the value was replaced by hand, then set back", INI_PARSE_DOUBLE_QUOTES,
         [](IniFile *file) {
             iniFindItem(iniFindSection(file, "a"), file->caseSensitive, "k")->value = iniTrimCopy("other");
             ASSERT_EQ(iniSetValue(file, "a", "k", "v", 0), 1);
         }},
    };
    for (const Already &c : cases) {
        SCOPED_TRACE(c.name);
        qxtest::TempDir dir;
        const std::string path = dir.file("site.ini");
        const std::string before = "[a]\nk = \"v\"\n";
        Document file = qxtest::loadText(path, before, c.loadFlags);
        ASSERT_TRUE(file);
        c.edit(file.get());
        file->writeFlags |= INI_WRITE_KEEP_LAYOUT;
        ASSERT_EQ(iniSaveFile(file.get(), path.c_str()), 0);
        EXPECT_EQ(qxtest::readFile(path), before);
    }
}

// Memory that runs out, or a write that fails, during an edit in place
// (written from the target on the disk, as a safe save writes it) leaves the
// file, the caller's current section and the library's memory as they were.
TEST(KeepLayout, AnEditInPlaceThatRunsOutOfMemoryOrCannotWriteChangesNothing) {
    qxtest::TempDir dir;
    const std::string path = dir.file("site.ini");
    const std::string before = "[a]\nx=1\n[b]\ny=1\nz=1\n";
    const std::string after = "[a]\nx=1\n[b]\ny=2\nnew=3\n";
    const auto edited = [&] {
        Document file = qxtest::loadText(path, before);
        EXPECT_TRUE(file);
        EXPECT_EQ(iniSetValue(file.get(), "b", "y", "2", 0), 1);
        EXPECT_EQ(iniSetValue(file.get(), "b", "new", "3", 0), 1);
        EXPECT_EQ(iniRemoveItem(file.get(), "b", "z"), 1);
        EXPECT_TRUE(iniFindSection(file.get(), "a"));
        file->writeFlags |= INI_WRITE_KEEP_LAYOUT;
        return file;
    };
    Document file = edited();
    ASSERT_TRUE(file);
    saveFailingEachAllocation(file.get(), path, dir.path(), before);
    EXPECT_EQ(qxtest::readFile(path), after);

    file = edited();
    ASSERT_TRUE(file);
    saveFailingEachWrite(file.get(), path, dir.path(), before);
    EXPECT_EQ(qxtest::readFile(path), after);
}

// The reader takes a break byte right after a one-byte break of another kind
// for that break's second half: where an edit makes an empty line follow
// such a break, or puts one first in the file, the empty line must survive.
TEST(KeepLayout, EmptyLinesSurviveTheirNewNeighbours) {
    const Case cases[] = {
        {"added after a CR, before a line ended by CR",
         "[s]\na=1\r\r[t]\nb=2\n",
         {set("s", "k", "v")},
         "[s]\na=1\rk=v\n\r\r[t]\nb=2\n"},
        {"added in a file whose first break is CR, before a line ended by LF",
         "; c\r[s]\na=1\n\n[t]\nb=2\n",
         {set("s", "k", "v")},
         "; c\r[s]\na=1\nk=v\r\n\n[t]\nb=2\n"},
        {"removed between a CR and a line ended by LF",
         "[s]\ra=1\rk=2\n\n[t]\nb=2\n",
         {removeKey("s", "k")},
         "[s]\ra=1\r\n\n[t]\nb=2\n"},
        {"removed before an empty first line",
         "k=1\n\n[t]\nb=2\n",
         {removeKey("(null)", "k")},
         "\n\n[t]\nb=2\n",
         INI_PARSE_DEFAULT | INI_PARSE_COLON},
    };
    for (const Case &c : cases) check(c);
}

// Edits that the layout-keeping save once could not make in place, so that it
// rewrote the whole file (comments gone, sorted, CR LF) and reported success.
TEST(KeepLayout, EditsOnceWrittenAnewAreMadeInPlace) {
    const std::string longValue = std::string(52, 'a') + "bc\" \"";
    const Case cases[] = {
        {"value in quotes the reader strips",
         "; c\n[a]\nn = x\nk = v\n",
         {set("a", "n", "\"John Smith\"")},
         "; c\n[a]\nn = \"\"John Smith\"\"\nk = v\n"},
        {"empty value", "; c\n[a]\nk = v\n", {set("a", "k", "")}, "; c\n[a]\nk = \"\"\n"},
        {"empty value where the reader keeps one",
         "; c\n[a]\nk = v\n",
         {set("a", "k", "")},
         "; c\n[a]\nk = \n",
         INI_PARSE_DEFAULT | INI_PARSE_EMPTY_VALUES},
        {"last key before any header removed in colon mode",
         "top = 1\n; about a\n[a]\nx = 1\n",
         {removeKey("(null)", "top")},
         "; about a\n[a]\nx = 1\n",
         INI_PARSE_DEFAULT | INI_PARSE_COLON},
        {"value beginning with = after a colon",
         "; c\n[a]\nx:1\n",
         {set("a", "x", "=1")},
         "; c\n[a]\nx = =1\n",
         INI_PARSE_DEFAULT | INI_PARSE_COLON},
        {"unsorted: a key removed and set again goes last",
         "; c\n[a]\nx = 1\ny = 2\n",
         {removeKey("a", "x"), set("a", "x", "3")},
         "; c\n[a]\ny = 2\nx = 3\n",
         INI_PARSE_DEFAULT,
         0},
        {"unsorted: a new key between kept ones",
         "[a]\nx = 1\ny = 2\n",
         {removeKey("a", "y"), set("a", "n", "0"), set("a", "y", "2")},
         "[a]\nx = 1\nn = 0\ny = 2\n",
         INI_PARSE_DEFAULT,
         0},
        {"unsorted: a new key after a repeated one",
         "[a]\nx = 1\ny = 2\nx = 3\n",
         {removeKey("a", "y"), set("a", "n", "0"), set("a", "y", "2")},
         "[a]\nx = 1\nn = 0\ny = 2\nx = 3\n",
         INI_PARSE_DEFAULT,
         0},
        {"unsorted: a section removed and set again goes last",
         "[a]\nx = 1\n; about b\n[b]\ny = 2\n",
         {removeSection("a"), set("a", "x", "1")},
         "; about b\n[b]\ny = 2\n\n[a]\nx = 1\n",
         INI_PARSE_DEFAULT,
         0},
        {"unsorted: a section moved before a kept one",
         "; c\n[b]\ny = 2\n; about a\n[a]\nx = 1\n",
         {removeSection("b"), set("b", "y", "2")},
         "; about a\n[a]\nx = 1\n\n[b]\ny = 2\n",
         INI_PARSE_DEFAULT,
         0},
        {"lines beginning with # are comments with the flag",
         "# about a\n[a]\n# x = old\nk = v\n",
         {set("a", "k", "w")},
         "# about a\n[a]\n# x = old\nk = w\n",
         INI_PARSE_DEFAULT | INI_PARSE_HASH_COMMENTS},
        {"a long value whose greedy cut strands its end",
         "[a]\nk = v\n",
         {lineLength(40), set("a", "k", longValue)},
         "[a]\nk Line0001 = " + longValue.substr(0, 27) + "\nk Line0002 = " + longValue.substr(27, 26) +
             "\nk Line0003 = " + longValue.substr(53) + "\n"},
    };
    for (const Case &c : cases) check(c);
}

TEST(KeepLayout, AWideTargetIsRefusedAndLeftAlone) {
    qxtest::TempDir dir;
    const std::string path = dir.file("site.ini");
    const std::string wide = std::string("\xFF\xFE[\0a\0]\0", 8);
    qxtest::writeFile(path, wide);
    Document file = qxtest::newDocument();
    ASSERT_EQ(iniSetValue(file.get(), "a", "x", "1", 0), 1);
    file->writeFlags |= INI_WRITE_KEEP_LAYOUT;
    EXPECT_EQ(iniSaveFile(file.get(), path.c_str()), INI_ERR_BOM);
    EXPECT_EQ(qxtest::readFile(path), wide);
    EXPECT_EQ(qxtest::folderEntries(dir.path()), std::vector<std::string>{"site.ini"});
}

// Every allocation, write and flush of a layout-keeping save fails in turn:
// the target keeps its old text, nothing else is left, nothing leaks.
TEST(KeepLayout, EveryFailureLeavesTheTargetAsItWas) {
    qxtest::TempDir dir;
    const std::string path = dir.file("site.ini");
    const std::string before = "; c\n[a]\nx = 1\nD Line0001 = ab\nD Line0002 = cd\n[b]\ny = 2\n";
    Document file = qxtest::loadText(path, before);
    ASSERT_TRUE(file);
    ASSERT_EQ(iniSetValue(file.get(), "a", "x", "2", 0), 1);
    ASSERT_EQ(iniSetValue(file.get(), "c", "k", "v", 0), 1);
    ASSERT_EQ(iniRemoveSection(file.get(), "b"), 1);
    file->writeFlags |= INI_WRITE_KEEP_LAYOUT;
    const std::string after = "; c\n[a]\nx = 2\nD Line0001 = ab\nD Line0002 = cd\n\n[c]\nk = v\n";

    saveFailingEachAllocation(file.get(), path, dir.path(), before);
    EXPECT_EQ(qxtest::readFile(path), after);

    // The same edits again on the old text, loaded afresh: a save applies
    // the changes made since the load, and the first document has none left.
    file = qxtest::loadText(path, before);
    ASSERT_TRUE(file);
    ASSERT_EQ(iniSetValue(file.get(), "a", "x", "2", 0), 1);
    ASSERT_EQ(iniSetValue(file.get(), "c", "k", "v", 0), 1);
    ASSERT_EQ(iniRemoveSection(file.get(), "b"), 1);
    file->writeFlags |= INI_WRITE_KEEP_LAYOUT;
    saveFailingEachWrite(file.get(), path, dir.path(), before);
    EXPECT_EQ(qxtest::readFile(path), after);
}

// Random small files of every kind of line and random edits, with a fixed
// seed: the saved file reads back as the document, a save without change
// gives the file byte for byte, and comments survive unless their section went.
class RandomFiles {
public:
    explicit RandomFiles(std::uint32_t seed) : random_(seed) {}
    int below(int n) { return static_cast<int>(random_() % static_cast<std::uint32_t>(n)); }

    std::string name(const char *prefix, int count) { return prefix + std::to_string(below(count)); }

    // Each continuation key appears in one run only: a key's parts spread
    // over several runs can only be rewritten by writing the file anew.
    std::string file(int &comments) {
        std::vector<std::string> runKeys;
        static const char *const breaks[] = {"\n", "\r\n", "\r"};
        const std::string lineBreak = breaks[below(3)];
        static const char *const spacing[] = {"=", " = ", "  =", "=   ", "\t=\t"};
        std::string text = below(5) == 0 ? "\xEF\xBB\xBF" : "";
        const int lines = below(16);
        for (int i = 0; i < lines; ++i) {
            const std::string indent = below(4) == 0 ? "  " : "";
            switch (below(9)) {
            case 0: text += "; note " + std::to_string(comments++); break;
            case 1: text += ""; break;
            case 2: text += "not a key"; break;
            case 3:
            case 4: text += indent + "[" + name("s", 4) + "]"; break;
            case 5: {
                const std::string key = name("d", 2);
                if (std::find(runKeys.begin(), runKeys.end(), key) != runKeys.end()) break;
                runKeys.push_back(key);
                const int parts = 1 + below(3);
                for (int p = 1; p <= parts; ++p) {
                    text += key + " Line000" + std::to_string(p) + spacing[below(5)] + "p" + std::to_string(p);
                    if (p < parts) text += lineBreak;
                }
                break;
            }
            default:
                text += indent + name("k", 5) + spacing[below(5)] +
                        (below(4) == 0 ? "\"v " + name("", 9) + "\"" : name("v", 9));
            }
            if (i + 1 < lines || below(3) != 0) text += lineBreak;
        }
        return text;
    }

    // An edit of the document; true when it removed a section.
    bool edit(IniFile *file) {
        const std::string section = name("s", 5);
        switch (below(5)) {
        case 0: return iniRemoveSection(file, section.c_str()) == 1;
        case 1: iniRemoveItem(file, section.c_str(), name("k", 5).c_str()); return false;
        case 2: iniRemoveItem(file, section.c_str(), name("d", 2).c_str()); return false;
        default: {
            const std::string value = below(6) == 0 ? std::string(30 + below(60), 'w') : name("n", 9);
            const std::string key = below(4) == 0 ? name("d", 2) : name("k", 6);
            EXPECT_EQ(iniSetValue(file, section.c_str(), key.c_str(), value.c_str(), below(3) == 0 ? '"' : 0), 1);
            return false;
        }
        }
    }

private:
    std::mt19937 random_;
};

TEST(KeepLayout, RandomFilesAndEditsKeepTheInvariant) {
    qxtest::TempDir dir;
    const std::string path = dir.file("site.ini");
    RandomFiles random(20261223);
    for (int round = 0; round < 400; ++round) {
        int comments = 0;
        const std::string before = random.file(comments);
        const uint32_t flags = random.below(2) == 0 ? INI_PARSE_DEFAULT : INI_PARSE_DEFAULT | INI_PARSE_COLON;
        Document file = qxtest::loadText(path, before, flags);
        ASSERT_TRUE(file);
        file->writeFlags |= INI_WRITE_KEEP_LAYOUT;
        file->maxLineLength = random.below(2) == 0 ? -1 : 40;
        ASSERT_EQ(iniSaveFile(file.get(), path.c_str()), 0);
        ASSERT_EQ(qxtest::readFile(path), before) << "round " << round;

        bool sectionRemoved = false;
        for (int edits = 1 + random.below(4); edits > 0; --edits) sectionRemoved |= random.edit(file.get());
        ASSERT_EQ(iniSaveFile(file.get(), path.c_str()), 0);
        const std::string after = qxtest::readFile(path);
        Document back = qxtest::newDocument();
        back->parseFlags = flags;
        ASSERT_EQ(iniLoadFile(back.get(), path.c_str()), 0);
        ASSERT_EQ(dumpDocument(back.get(), LineNumbers::hidden), dumpDocument(file.get(), LineNumbers::hidden))
            << "round " << round << "\nbefore:\n"
            << before << "\nafter:\n"
            << after;
        for (int c = 0; c < comments && !sectionRemoved; ++c)
            EXPECT_NE(after.find("; note " + std::to_string(c)), std::string::npos)
                << "round " << round << "\nbefore:\n"
                << before << "\nafter:\n"
                << after;
    }
}

// New values for keys the file has, new keys of sections it has and keys
// removed take the quick way of respelling, adding and dropping lines in
// place; the same document saved over a copy of the file, which
// is not its base, takes the whole edit. Both must write the same bytes, also
// where the quick way gives up (a long value, a repeated key, parts).
TEST(KeepLayout, AnEditInPlaceWritesWhatTheWholeEditWrites) {
    qxtest::TempDir dir;
    const std::string quick = dir.file("site.ini");
    const std::string whole = dir.file("copy.ini");
    RandomFiles random(20261226);
    // Then rounds of one removal each, for the breaks around a line that goes.
    constexpr int mixedRounds = 400;
    for (int round = 0; round < mixedRounds + 600; ++round) {
        const bool removalOnly = round >= mixedRounds;
        int comments = 0;
        std::string before = random.file(comments);
        // Some files mix their breaks, where a new line's break meets an
        // empty line's break of another kind.
        if (random.below(3) == 0) {
            static const char *const breaks[] = {"\n", "\r", "\r\n"};
            std::string mixed;
            for (char c : before) mixed += c == '\n' ? std::string(breaks[random.below(3)]) : std::string(1, c);
            before = mixed;
        }
        // Names spelled in other cases, and comments begun with "#".
        for (char &c : before) {
            if ((c == 'k' || c == 's') && random.below(4) == 0) c = static_cast<char>(c - 'a' + 'A');
            if (c == ';' && random.below(2) == 0) c = '#';
        }
        static const uint32_t flagChoices[] = {INI_PARSE_DEFAULT, INI_PARSE_DEFAULT | INI_PARSE_COLON,
                                               INI_PARSE_DEFAULT | INI_PARSE_EMPTY_VALUES,
                                               INI_PARSE_DEFAULT | INI_PARSE_HASH_COMMENTS};
        qxtest::writeFile(quick, before);
        qxtest::writeFile(whole, before);
        Document file = qxtest::newDocument();
        file->parseFlags = flagChoices[random.below(4)];
        file->sorted = random.below(4) == 0 ? 0 : 1;
        file->caseSensitive = random.below(4) == 0 ? 1 : 0;
        ASSERT_EQ(iniLoadFile(file.get(), quick.c_str()), 0);
        // Reading options may change after the load: a line may then already
        // give a value that the log says changed.
        if (random.below(6) == 0)
            file->parseFlags ^= random.below(2) == 0 ? INI_PARSE_DOUBLE_QUOTES : INI_PARSE_SINGLE_QUOTES;
        // A plain save edits the text as a safe one does, without a sync.
        file->writeFlags = (file->writeFlags | INI_WRITE_KEEP_LAYOUT) & ~static_cast<uint32_t>(INI_WRITE_SAFE);
        file->maxLineLength = random.below(2) == 0 ? -1 : 40;
        const int sections = iniSectionCount(file.get());
        for (int edits = sections == 0 ? 0 : removalOnly ? 1 : 1 + random.below(3); edits > 0; --edits) {
            IniSection *section = iniSectionAt(file.get(), 1 + random.below(sections));
            const int items = iniListCount(section->items);
            IniItem *item = nullptr;
            if (items > 0 && (removalOnly || random.below(3) != 0))
                iniListGet(section->items, 1 + random.below(items), &item);
            const std::string key = item != nullptr ? std::string(item->key) : random.name("new", 3);
            if (item != nullptr && (removalOnly || random.below(3) == 0)) {
                ASSERT_EQ(iniRemoveItem(file.get(), section->name, key.c_str()), 1);
                continue;
            }
            if (removalOnly) continue;
            const std::string value =
                random.below(5) == 0 ? std::string(30 + random.below(30), 'w') : random.name("n", 9);
            ASSERT_EQ(
                iniSetValue(file.get(), section->name, key.c_str(), value.c_str(), random.below(3) == 0 ? '"' : 0), 1);
        }
        // Both ways succeed or fail alike (an unsorted document may ask for
        // an order no edit of the lines gives).
        const int saved = iniSaveFile(file.get(), quick.c_str());
        ASSERT_EQ(iniSaveFile(file.get(), whole.c_str()), saved) << "round " << round << "\nbefore:\n" << before;
        ASSERT_EQ(qxtest::readFile(quick), qxtest::readFile(whole)) << "round " << round << "\nbefore:\n" << before;
    }
}

}  // namespace
