// Reading INI text: real files written by each test with every kind of line
// break, byte-order marks, comments, headers, key lines, quotes, duplicates,
// colon mode and long lines; line numbers and firstBadLine checked throughout.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "qxini/ini.h"
#include "qxtest/documents.h"
#include "qxtest/fixtures.h"
#include "support/chunk_source.h"
#include "support/file_faults.h"
#include "support/special_files.h"
#include "qxtest/case_name.h"

namespace {

using qxtest::Document;
using qxtest::dumpDocument;

// One row of the table that drives ReadFile: the text to load, the options to load it with and the
// outcome. Rows are filled by position, so a row that sets a late field must also give the ones
// before it. That is why -1 stands in front of the parse flags in rows with no bad line. A field
// put in the middle would shift the meaning of every longer row.
struct ReadCase {
    std::string name;
    std::string bytes;
    // Headers show as "[name]@line" and keys as "key=value@line". Where surrounding quotes were
    // stripped, their character code follows: " q34" for double quotes, " q39" for single ones.
    std::string expected;  // dumpDocument of the result
    // Number of the first invalid line, or -1 when there is none. Later invalid lines do not
    // change it, and an empty line counts as invalid.
    int firstBadLine = -1;
    uint32_t parseFlags = INI_PARSE_DEFAULT;
    int uniqueNames = 1;
    int sorted = 1;
    int caseSensitive = 0;
};

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

// Twenty keys in one section, repeated while the section is short and once it
// is long, so repeats are found both ways the reader looks them up.
ReadCase largeSectionWithRepeats() {
    std::string text = "[s]\n";
    std::map<std::string, std::string> expected;
    int line = 1;
    const auto key = [&](int i, const std::string &value) {
        const std::string name = (i % 2 == 0 ? "k" : "K") + std::to_string(10 + i);
        text += name + " = " + value + "\n";
        ++line;
        // The map is keyed by the lower-case name, so its order is the order of a sort that
        // ignores case. Two-digit numbers from 10 to 29 keep text order and number order the same.
        const std::string folded = "k" + std::to_string(10 + i);
        // The first occurrence fixes the spelling up to the equals sign. The statement after it
        // keeps that prefix and replaces the value and line number, since a repeat takes over
        // both.
        if (expected.count(folded) == 0) expected[folded] = name + "=";
        expected[folded] =
            expected[folded].substr(0, expected[folded].find('=') + 1) + value + "@" + std::to_string(line) + "\n";
    };
    for (int i = 0; i < 8; ++i) key(i, "v" + std::to_string(i));
    key(3, "early");
    for (int i = 8; i < 20; ++i) key(i, "v" + std::to_string(i));
    key(3, "late");
    key(18, "last");
    std::string dump = "[s]@1\n";
    for (const auto &[name, item] : expected) dump += item;
    return {"LargeSectionWithRepeats", text, dump};
}

// Repeats in a section that gets continuation parts only after many keys: a
// repeat between two parts must not end their run, and a repeat keeps the
// first spelling of its key wherever it stands.
ReadCase partsAfterManyRepeats() {
    std::string text = "[s]\n";
    for (int i = 0; i < 20; ++i)
        text += (i % 2 == 0 ? "k" : "K") + std::to_string(10 + i) + " = v" + std::to_string(i) + "\n";
    // These five lines are 22 to 26 of the text, after the header and twenty keys. Both parts of N
    // stand among repeats of older keys, which add no item of their own, so the parts still end up
    // adjacent and join to "xy" under the first part's line, 23.
    text += "k11 = early\nN Line0001 = x\nk15 = mid\nN Line0002 = y\nk11 = late\n";
    std::string dump = "[s]@1\n";
    for (int i = 0; i < 20; ++i) {
        const std::string name = (i % 2 == 0 ? "k" : "K") + std::to_string(10 + i);
        // Key i was written on line i + 2. The keys with i of 1 and 5 are K11 and K15: they keep
        // the capital of their first spelling but take the value and line of their last repeat, 26
        // and 24.
        std::string item = name + "=v" + std::to_string(i) + "@" + std::to_string(i + 2) + "\n";
        if (i == 1) item = "K11=late@26\n";
        if (i == 5) item = "K15=mid@24\n";
        dump += item;
    }
    dump += "N=xy@23\n";
    return {"PartsAfterManyRepeats", text, dump};
}

// The table of texts for ReadFile. Literals with a NUL inside carry the s suffix, because a
// std::string made from a plain literal would stop at the first NUL and the rest of the text would
// never be tested.
std::vector<ReadCase> readCases() {
    using namespace std::string_literals;
    const std::string body = "[s]@1\nj=w@4\nk=v@2\n";
    // With "k=" in front, 253 characters make a line of 255. The neighbouring cases use one
    // character more or less, or add CR LF, to place the end of the line just before, at and just
    // after the edge of the first buffer.
    const std::string v253 = repeat('x', 253);
    const std::string v5000 = repeat('y', 5000);
    return {
        {"Empty", "", ""},
        {"OnlyUtf8Bom", "\xEF\xBB\xBF", ""},
        {"Utf8BomSkipped", "\xEF\xBB\xBF[a]\nk=v\n", "[a]@1\nk=v@2\n"},
        {"OneByteText", "x", "", 1},
        {"TwoByteText", "[a", "", 1},
        {"ThreeBytesOfAUtf32Mark", "\0\0\xFE"s, "", 1},
        {"CrLf", "[s]\r\nk=v\r\n\r\nj=w\r\n", body, 3},
        {"Lf", "[s]\nk=v\n\nj=w\n", body, 3},
        {"Cr", "[s]\rk=v\r\rj=w\r", body, 3},
        {"LfCr", "[s]\n\rk=v\n\r\n\rj=w\n\r", body, 3},
        {"NulEndsALine", "[s]\0k=v\0\0j=w"s, body, 3},
        {"LfThenNulIsOneBreak", "[s]\nk=v\n\0j=w"s, "[s]@1\nj=w@3\nk=v@2\n"},
        {"CrLfThenLfIsAnEmptyLine", "[s]\r\n\nk=v", "[s]@1\nk=v@3\n", 2},
        {"LeadingLfIsLost", "\n[s]\nk=v\n", "[s]@1\nk=v@2\n"},
        {"LeadingCrLfNumbersNormally", "\r\n[s]\r\nk=v\r\n", "[s]@2\nk=v@3\n", 1},
        {"LastLineWithoutBreak", "[s]\nk=v", "[s]@1\nk=v@2\n"},
        {"HighBytesAreOrdinary", "[\xC3\xA9]\n\xFF=\x80\x81", "[\xC3\xA9]@1\n\xFF=\x80\x81@2\n"},
        {"Comments", "; c\n[s]\n  ;k=v\nk=v ; kept\n#x=1\n", "[s]@2\n#x=1@5\nk=v ; kept@4\n"},
        {"HeaderTrailingTextIgnored", "[ s ] ; trailing ]\nk=v", "[s]@1\nk=v@2\n"},
        {"HeaderWithoutBracket", "[s\nk=v\n", "", 1},
        {"EmptyHeader", "[a]\n[  ]\nk=v\n", "[a]@1\nk=v@3\n", 2},
        {"LeadingWhiteSpace", " \t[s]\n \tk \t= \tv w \t\n", "[s]@1\nk=v w@2\n"},
        {"FurtherSeparatorsStayInValue", "[s]\nk==v\nj = a = b\n", "[s]@1\nj=a = b@3\nk==v@2\n"},
        {"EmptyValueIsInvalidByDefault", "[s]\na=\nb =  \t\nc=1\n", "[s]@1\nc=1@4\n", 2},
        {"EmptyValueStoredWithItsFlag", "[s]\na=\nb =  \t\n", "[s]@1\na=@2\nb=@3\n", -1,
         INI_PARSE_DEFAULT | INI_PARSE_EMPTY_VALUES},
        {"EmptyKeyIsInvalid", "[s]\n =v\nk=v\n", "[s]@1\nk=v@3\n", 2},
        {"NoSeparatorIsInvalid", "[s]\nk=v\njust text\n\n", "[s]@1\nk=v@2\n", 3},
        {"TwoDoubleQuotesGiveAnEmptyValue", "[s]\nk=\"\"\n", "[s]@1\nk=@2 q34\n"},
        {"DoubleQuotesStripped", "[s]\nk=\" a ; b \"\n", "[s]@1\nk= a ; b @2 q34\n"},
        {"SingleQuotesKeptByDefault", "[s]\nk='x'\n", "[s]@1\nk='x'@2\n"},
        {"SingleQuotesStrippedWithTheirFlag", "[s]\nk='x'\nj=\"y\"\n", "[s]@1\nj=y@3 q34\nk=x@2 q39\n", -1,
         INI_PARSE_DOUBLE_QUOTES | INI_PARSE_SINGLE_QUOTES},
        {"NoQuotesStrippedWithoutFlags", "[s]\nk=\"x\"\n", "[s]@1\nk=\"x\"@2\n", -1, 0},
        {"KeysBeforeHeaderDropped", "a=1\nb=2\n[s]\nk=v\n", "[s]@3\nk=v@4\n"},
        {"KeysBeforeHeaderInColonMode", "a=1\nb:2\n[s]\nk=v\n", "[(null)]@-1\na=1@1\nb=2@2\n[s]@3\nk=v@4\n", -1,
         INI_PARSE_DEFAULT | INI_PARSE_COLON},
        {"ColonMode", "[s]\na:1\nb:=2\nc=d:e\nf : x\ng:=\n", "[s]@1\na=1@2\nb=2@3\nc=d:e@4\nf=x@5\n", 6,
         INI_PARSE_DEFAULT | INI_PARSE_COLON},
        {"ColonWithoutColonMode", "[s]\na:1\nb:=2\n", "[s]@1\nb:=2@3\n", 2},
        {"RepeatedHeaderReopens", "[a]\nk=1\n[b]\nx=1\n[ A ]\nk=2\nj=3\n", "[a]@5\nj=3@7\nk=2@6\n[b]@3\nx=1@4\n"},
        // Unsorted, so each key line is looked up as it comes: a section's
        // keys are found again after lines of another section.
        {"RepeatsFoundAcrossSectionsUnsorted", "[a]\nk=1\n[b]\nx=1\nx=2\n[a]\nk=2\n", "[a]@6\nk=2@7\n[b]@3\nx=2@5\n",
         -1, INI_PARSE_DEFAULT, 1, 0},
        {"RepeatedHeaderWithoutUniqueNames", "[a]\nk=1\n[b]\nx=1\n[A]\nk=2\n",
         "[a]@1\nk=1@2\n[b]@3\nx=1@4\n[A]@5\nk=2@6\n", -1, INI_PARSE_DEFAULT, 0, 0},
        {"RepeatedKeyReplaces", "[s]\nk=1\nK=\"2\"\n k = 3\nj=4\n", "[s]@1\nj=4@5\nk=3@4\n"},
        {"ReplacementStripsQuotesAgain", "[s]\nk=1\nK=\"2\"\n", "[s]@1\nk=2@3 q34\n"},
        {"RepeatedKeyWithoutUniqueNames", "[s]\nk=1\nK=2\n", "[s]@1\nk=1@2\nK=2@3\n", -1, INI_PARSE_DEFAULT, 0, 0},
        {"CaseSensitiveNames", "[S]\nk=1\nK=2\nk=3\n[s]\nx=1\n[S]\ny=2\n", "[S]@7\nK=2@3\nk=3@4\ny=2@8\n[s]@5\nx=1@6\n",
         -1, INI_PARSE_DEFAULT, 1, 1, 1},
        {"InnerWhiteSpaceIsSignificant", "[s]\na b=1\na  b=2\n[x y]\n[x  y]\n",
         "[s]@1\na  b=2@3\na b=1@2\n[x  y]@5\n[x y]@4\n"},
        {"UnsortedKeepsTextOrder", "[b]\nz=1\ny=2\n[a]\nx=3\n", "[b]@1\nz=1@2\ny=2@3\n[a]@4\nx=3@5\n", -1,
         INI_PARSE_DEFAULT, 1, 0},
        {"LineThatFillsTheFirstBuffer", "[s]\nk=" + v253 + "\nj=w", "[s]@1\nj=w@3\nk=" + v253 + "@2\n"},
        {"LineOneLongerThanTheFirstBuffer", "[s]\nk=" + v253 + "z\nj=w", "[s]@1\nj=w@3\nk=" + v253 + "z@2\n"},
        {"CrLfLineOneShortOfTheFirstBuffer", "[s]\r\nk=" + repeat('x', 252) + "\r\nj=w\r\n",
         "[s]@1\nj=w@3\nk=" + repeat('x', 252) + "@2\n"},
        {"CrLfLineThatFillsTheFirstBuffer", "[s]\r\nk=" + v253 + "\r\nj=w\r\n", "[s]@1\nj=w@3\nk=" + v253 + "@2\n"},
        {"LongLine", "[s]\nk=" + v5000 + "\r\nj=w\n", "[s]@1\nj=w@3\nk=" + v5000 + "@2\n"},
        {"LongLastLineWithoutBreak", "[s]\nk=" + v5000, "[s]@1\nk=" + v5000 + "@2\n"},
        {"LongHeader", "[" + v5000 + "]\nk=v", "[" + v5000 + "]@1\nk=v@2\n"},
        // A key spelled like a continuation part in another letter case is
        // no part, and is not merged with the part.
        {"PartAndItsCaseVariantStayApart", "[s]\nDesc Line0001 = a\ndesc LINE0001 = b\n",
         "[s]@1\nDesc=a@2\ndesc LINE0001=b@3\n"},
        largeSectionWithRepeats(),
        {"RepeatBetweenPartsKeepsTheirRun", "[s]\nA = 1\nX Line0001 = a\na = 2\nX Line0002 = b\n",
         "[s]@1\nA=2@4\nX=ab@3\n"},
        partsAfterManyRepeats(),
    };
}

class ReadFile : public ::testing::TestWithParam<ReadCase> {};

// The options are set before the load because they decide how the text is read, merged and
// ordered. Besides the dump, the test checks that no current section is left selected and that
// each section records whether it was sorted.
TEST_P(ReadFile, GivesTheDocument) {
    const ReadCase &c = GetParam();
    qxtest::TempDir dir;
    std::string path = dir.file("case.ini");
    qxtest::writeFile(path, c.bytes);
    Document file(iniCreate());
    ASSERT_NE(file, nullptr);
    file->parseFlags = c.parseFlags;
    file->uniqueNames = c.uniqueNames;
    file->sorted = c.sorted;
    file->caseSensitive = c.caseSensitive;
    ASSERT_EQ(iniLoadFile(file.get(), path.c_str()), 0);
    EXPECT_EQ(dumpDocument(file.get()), c.expected);
    EXPECT_EQ(file->firstBadLine, c.firstBadLine);
    EXPECT_EQ(file->current, nullptr);
    // Sections are numbered from 1, so the loop includes the count itself.
    for (int n = 1; n <= iniSectionCount(file.get()); ++n) {
        EXPECT_EQ(iniSectionAt(file.get(), n)->sorted, c.sorted);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, ReadFile, ::testing::ValuesIn(readCases()), qxtest::CaseName());

// A document that already holds one section, to see whether a load kept it.
Document documentWithContent(qxtest::TempDir &dir) {
    // The document starts with one section and a recorded path. A refused load that cleared or
    // partly replaced either would show in a later comparison.
    Document file(iniCreate());
    std::string path = dir.file("old.ini");
    qxtest::writeFile(path, "[Old]\nk=v\n");
    // EXPECT is used because ASSERT returns without a value, which does not compile in a function
    // that returns a document.
    EXPECT_EQ(iniLoadFile(file.get(), path.c_str()), 0);
    return file;
}

TEST(LoadFile, RefusedFilesLeaveTheDocumentUntouched) {
    // The byte counts of 8 are given by hand because the texts contain NULs. The UTF-32
    // little-endian mark begins with the same two bytes as the UTF-16 one, and both must be
    // refused. The two-byte case shows that a mark with no text after it is enough for a refusal.
    struct Case {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"Utf16Le", std::string("\xFF\xFE[\0a\0]\0", 8)},
        {"Utf16Be", std::string("\xFE\xFF\0[\0a\0]", 8)},
        {"Utf16LeTwoBytes", "\xFF\xFE"},
        {"Utf32Le", std::string("\xFF\xFE\0\0[\0\0\0", 8)},
        {"Utf32Be", std::string("\0\0\xFE\xFF\0\0\0[", 8)},
    };
    for (const Case &c : cases) {
        qxtest::TempDir dir;
        // Each case gets its own document, so damage done by one refused load cannot carry over
        // into the comparison of the next.
        Document file = documentWithContent(dir);
        std::string before = dumpDocument(file.get());
        // Copied into a string because the path is a character array inside the document, which a
        // load may overwrite.
        std::string oldPath = file->path;
        uint64_t oldTime = file->lastWriteTime;
        std::string path = dir.file("bom.ini");
        qxtest::writeFile(path, c.bytes);
        EXPECT_EQ(iniLoadFile(file.get(), path.c_str()), INI_ERR_BOM) << c.name;
        EXPECT_EQ(dumpDocument(file.get()), before) << c.name;
        EXPECT_EQ(file->path, oldPath);
        EXPECT_EQ(file->lastWriteTime, oldTime);
    }
}

TEST(LoadFile, MissingPathsAndUnopenableFiles) {
    qxtest::TempDir dir;
    Document file = documentWithContent(dir);
    std::string before = dumpDocument(file.get());
    EXPECT_EQ(iniLoadFile(file.get(), nullptr), INI_ERR_INVALID);
    EXPECT_EQ(iniLoadFile(file.get(), ""), INI_ERR_INVALID);
    EXPECT_EQ(iniLoadFile(file.get(), dir.file("absent.ini").c_str()), INI_ERR_INVALID);
    EXPECT_EQ(iniLoadFile(file.get(), dir.file("no/such/dir.ini").c_str()), INI_ERR_INVALID);
    // A pattern must not stand for some other file that matches it.
    qxtest::writeFile(dir.file("wildcard.ini"), "[w]\n");
    EXPECT_EQ(iniLoadFile(file.get(), dir.file("wild*.ini").c_str()), INI_ERR_INVALID);
    EXPECT_EQ(iniLoadFile(file.get(), dir.file("wildcard.in?").c_str()), INI_ERR_INVALID);
    // A folder exists but holds no text: refused as a folder before anything changes.
    std::filesystem::create_directory(dir.path() / "folder");
    EXPECT_EQ(iniLoadFile(file.get(), dir.file("folder").c_str()), INI_ERR_IS_FOLDER);
    // One comparison covers all the refused loads above, as none of them may have changed the
    // document.
    EXPECT_EQ(dumpDocument(file.get()), before);
    EXPECT_NE(std::string(file->path).find("old.ini"), std::string::npos);
    EXPECT_EQ(iniLoadFile(nullptr, dir.file("old.ini").c_str()), INI_ERR_INVALID);
}

// A regular file that the system refuses to open for reading.
TEST(LoadFile, FileRefusedForReadingLeavesTheDocumentUntouched) {
    qxtest::TempDir dir;
    Document file = documentWithContent(dir);
    const std::string before = dumpDocument(file.get());
    const std::string oldPath = file->path;
    const uint64_t oldTime = file->lastWriteTime;
    const std::string path = dir.file("locked.ini");
    qxtest::writeFile(path, "[New]\nk=v\n");
    // The file exists and has valid text, so only the injected fault can stop the load. The check
    // that it fired once shows that the error came from the refused open and not from an earlier
    // test of the path.
    qxtest::FileFaults faults(qxtest::FileFaults::Operation::openRead, path);
    EXPECT_EQ(iniLoadFile(file.get(), path.c_str()), INI_ERR_OPEN_READ);
    EXPECT_EQ(faults.fired(), 1);
    EXPECT_EQ(dumpDocument(file.get()), before);
    EXPECT_EQ(file->path, oldPath);
    EXPECT_EQ(file->lastWriteTime, oldTime);
}

// Devices and FIFOs are no INI files: refused at once, without reading (a
// FIFO without a writer would block an open for reading forever, /dev/zero
// never ends). A load that did block is freed by opening the FIFO's other end.
TEST(LoadFile, AnythingButARegularFileIsRefusedAtOnce) {
    qxtest::TempDir dir;
    Document file = documentWithContent(dir);
    const std::string before = dumpDocument(file.get());
    std::vector<std::string> others = qxtest::devicePaths();
    const std::string fifo = dir.file("fifo.ini");
    // The FIFO is added only where one could be made, so the list may hold just the devices.
    if (qxtest::makeFifo(fifo)) others.push_back(fifo);
    for (const std::string &path : others) {
        // The load runs on its own thread so that a blocking open fails the test after ten seconds
        // instead of hanging it. The main thread does not touch the document until the load is
        // done.
        auto load = std::async(std::launch::async, [&] { return iniLoadFile(file.get(), path.c_str()); });
        const bool done = load.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        // This must come before the assertion. A failed assertion leaves the function, and the
        // destructor of a future from std::async waits for its thread, so a load still blocked on
        // the FIFO would hang the test there.
        if (!done) qxtest::releaseFifoReader(fifo);
        ASSERT_TRUE(done) << path << ": the load blocked";
        EXPECT_EQ(load.get(), INI_ERR_NOT_FILE) << path;
    }
    EXPECT_EQ(dumpDocument(file.get()), before);
}

TEST(LoadFile, ReplacesContentAndRecordsPathAndTime) {
    qxtest::TempDir dir;
    Document file = documentWithContent(dir);
    ASSERT_NE(iniFindSection(file.get(), "Old"), nullptr);
    // A value no load of this file could give, so the -1 expected below proves that the field was
    // reset.
    file->firstBadLine = 7;
    std::string path = dir.file("new.ini");
    qxtest::writeFile(path, "[New]\na=1\n");
    // The file time is set explicitly instead of waiting for the clock. The first load sees a time
    // 48 hours back and the second one 24 hours later, so the recorded times must differ by
    // exactly one day.
    auto past = std::filesystem::last_write_time(path) - std::chrono::hours(48);
    std::filesystem::last_write_time(path, past);
    ASSERT_EQ(iniLoadFile(file.get(), path.c_str()), 0);
    EXPECT_EQ(dumpDocument(file.get()), "[New]@1\na=1@2\n");
    EXPECT_EQ(file->firstBadLine, -1);
    EXPECT_EQ(file->current, nullptr);
    EXPECT_EQ(file->path, path);
    uint64_t older = file->lastWriteTime;
    EXPECT_NE(older, 0u);

    std::filesystem::last_write_time(path, past + std::chrono::hours(24));
    ASSERT_EQ(iniLoadFile(file.get(), path.c_str()), 0);
    EXPECT_GT(file->lastWriteTime, older);
    // A day is 86400 s: microseconds here, 100 ns units on Windows.
    uint64_t step = file->lastWriteTime - older;
    EXPECT_TRUE(step == 86400000000ull || step == 864000000000ull) << step;

    // The option fields survive a load.
    file->parseFlags = INI_PARSE_COLON;
    file->uniqueNames = 0;
    // Loading an empty file succeeds and still replaces the old content, which leaves no sections.
    // The options set just before must come through unchanged.
    qxtest::writeFile(path, "");
    ASSERT_EQ(iniLoadFile(file.get(), path.c_str()), 0);
    EXPECT_EQ(iniSectionCount(file.get()), 0);
    EXPECT_EQ(file->parseFlags, static_cast<uint32_t>(INI_PARSE_COLON));
    EXPECT_EQ(file->uniqueNames, 0);
}

// A path of the given length naming a short real file, padded with "./".
std::string pathOfLength(const qxtest::TempDir &dir, std::size_t length) {
    std::string prefix = dir.path().string() + "/";
    std::string name = "f.ini";
    // Padding adds two characters at a time, so the space left must be even; one more letter in
    // the name makes it so. With a prefix of 20 characters and a length of 256, "f.ini" leaves
    // 231, while "ff.ini" leaves 230, or 115 pads. The prefix and name must fit in the length,
    // which the caller checks by comparing the size of the result.
    if ((length - prefix.size() - name.size()) % 2 != 0) name = "ff.ini";
    std::string padded = prefix;
    while (padded.size() + name.size() < length) padded += "./";
    return padded + name;
}

TEST(LoadFile, PathThatDoesNotFitIsLeftEmpty) {
    qxtest::TempDir dir;
    // The two lengths lie on either side of the limit: 255 characters and the terminating NUL fit
    // the path field, 256 do not. The load itself succeeds for both, and only the recorded path
    // differs.
    for (std::size_t length : {255u, 256u}) {
        std::string path = pathOfLength(dir, length);
        ASSERT_EQ(path.size(), length);
        qxtest::writeFile(path, "[s]\nk=v\n");
        Document file = documentWithContent(dir);
        ASSERT_EQ(iniLoadFile(file.get(), path.c_str()), 0) << length;
        EXPECT_EQ(dumpDocument(file.get()), "[s]@1\nk=v@2\n");
        if (length == 255) {
            EXPECT_EQ(file->path, path);
        } else {
            EXPECT_STREQ(file->path, "");  // never a cut path naming another file
        }
        EXPECT_EQ(file->path[INI_PATH_SIZE - 1], '\0');
    }
}

TEST(LoadStream, ReadsFromTheCurrentStreamStart) {
    qxtest::TempDir dir;
    std::string path = dir.file("s.ini");
    qxtest::writeFile(path, "\xEF\xBB\xBF[s]\nk=v\n");
    std::FILE *stream = std::fopen(path.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    Document file(iniCreate());
    // The byte-order mark is skipped here too and does not affect line numbers. The stream still
    // belongs to the caller, who closes it after the load.
    EXPECT_EQ(iniLoadStream(file.get(), stream), 0);
    EXPECT_EQ(dumpDocument(file.get()), "[s]@1\nk=v@2\n");
    EXPECT_STREQ(file->path, "");  // only iniLoadFile records a path
    std::fclose(stream);
    EXPECT_EQ(iniLoadStream(file.get(), nullptr), INI_ERR_INVALID);
}

TEST(Parse, ReadErrorKeepsWhatWasReadUnjoinedAndUnsorted) {
    Document file(iniCreate());
    IniLineReader *reader = iniLineReaderCreate(nullptr);
    ASSERT_NE(reader, nullptr);
    qxtest::ChunkSource source;
    source.data = "[b]\nD Line1=x\nD Line2=y\n[a]\nz=1\ny=2\n" + std::string(100, '#');
    // The six whole lines take 36 bytes, so the first fill ends with one '#' of the last line.
    // That unfinished line must leave no trace, while the lines before it stay as separate parts,
    // with b before a and z before y.
    source.chunk = 37;  // the second fill fails, within the long last line
    source.failAtFill = 2;
    source.attach(reader);
    EXPECT_EQ(iniParse(file.get(), reader), INI_ERR_READ);
    iniLineReaderDestroy(reader);
    EXPECT_EQ(dumpDocument(file.get()), "[b]@1\nD Line1=x@2\nD Line2=y@3\n[a]@4\nz=1@5\ny=2@6\n");
}

// Sections long enough to be looked up through the reader's index, with
// repeated keys that differ in case and blanks, CR LF and LF breaks: read
// through fills of every size from 1 byte, lines run across the reader's
// block at every place, and the document must be the one a single fill gives.
TEST(Parse, RepeatedKeysMergeTheSameWhereverTheBlockEnds) {
    std::string text;
    for (int section = 0; section < 3; ++section) {
        // The names run s0, s1, s0, so the third header reopens the first section and its forty
        // lines meet keys that are already there.
        text += "[s" + std::to_string(section % 2) + "]\r\n";
        for (int k = 0; k < 40; ++k) {
            // As 7 and 25 share no factor, forty steps reach all 25 keys and repeat fifteen of
            // them. Key 0 first appears as "KEY0" in the first section. Its last occurrence is at
            // section 2, k 39: 39 * 7 + 2 is 275, a multiple of 25, which gives the value v239.
            const int key = (k * 7 + section) % 25;
            text += (k % 3 == 0 ? "  KEY" : "key") + std::to_string(key) + (k % 2 ? " = v" : "=v") +
                    std::to_string(section * 100 + k) + (k % 5 == 0 ? "\n" : "\r\n");
        }
    }
    auto parse = [&](std::size_t chunk) {
        Document file(iniCreate());
        IniLineReader *reader = iniLineReaderCreate(nullptr);
        EXPECT_NE(reader, nullptr);
        qxtest::ChunkSource source;
        source.data = text;
        source.chunk = chunk;
        source.attach(reader);
        EXPECT_EQ(iniParse(file.get(), reader), 0);
        iniLineReaderDestroy(reader);
        return dumpDocument(file.get());
    };
    const std::string whole = parse(INI_READ_BLOCK_SIZE);
    EXPECT_NE(whole.find("[s0]@"), std::string::npos);
    EXPECT_NE(whole.find("KEY0=v239@"), std::string::npos);  // first key text, last value
    // Two headers, as the third one reopened s0, and 25 keys under each. A repeat that was not
    // merged would add a line.
    EXPECT_EQ(std::count(whole.begin(), whole.end(), '\n'), 2 + 2 * 25);
    // No line of the text is longer than 16 bytes, so these fills range from a single byte to
    // several lines, and many of them split a key, a value or a CR LF pair.
    for (std::size_t chunk = 1; chunk < 120; ++chunk) EXPECT_EQ(parse(chunk), whole) << "fills of " << chunk;
}

TEST(LineReader, CreationDefaults) {
    IniLineReader *reader = iniLineReaderCreate(nullptr);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->fill, iniReadFileBlock);
    // With nothing available, the first read has to ask for a fill. The read position already
    // points to where the filled bytes begin.
    EXPECT_EQ(reader->available, 0);
    EXPECT_EQ(reader->next, reader->buffer);
    EXPECT_EQ(reader->lineCount, 0);
    // Starting from 0, as if a NUL had just been read, agrees with how a CR or LF at the very
    // start is treated: it passes for the second half of a two-character break. So "\r\ra" gives
    // one empty line before "a", and a lone "\n" gives no line.
    EXPECT_EQ(reader->lastTerminator, 0);
    iniLineReaderDestroy(reader);
    iniLineReaderDestroy(nullptr);
}

// What one call of iniReadLine returned. A lineEnded of 0 means that the piece filled the capacity
// and the line goes on, or, together with atEnd, that the text is used up.
struct Piece {
    std::string text;
    int lineEnded;
    int atEnd;
};

// Reads every piece of data with the given capacity, the source handing out
// chunk bytes per fill.
std::vector<Piece> readPieces(const std::string &data, std::size_t chunk, int capacity, int *lines) {
    IniLineReader *reader = iniLineReaderCreate(nullptr);
    qxtest::ChunkSource source;
    source.data = data;
    source.chunk = chunk;
    source.attach(reader);
    std::vector<Piece> pieces;
    // The capacity counts characters only, so the terminating NUL needs one byte more.
    std::vector<char> dest(static_cast<std::size_t>(capacity) + 1);
    for (;;) {
        // Both start at -1, a value the reader does not return, so a call that failed to set them
        // would show in the checks.
        int atEnd = -1;
        int lineEnded = -1;
        EXPECT_EQ(iniReadLine(reader, dest.data(), capacity, &atEnd, &lineEnded), 0);
        pieces.push_back({dest.data(), lineEnded, atEnd});
        // The limit ends the loop if a reader never reports the end; the caller then finds that
        // the last piece is not an end piece.
        if (atEnd || pieces.size() > 100) break;
    }
    *lines = reader->lineCount;
    iniLineReaderDestroy(reader);
    return pieces;
}

TEST(LineReader, PiecesOfLongLinesAndBreaksAcrossFills) {
    // A piece that is exactly full is returned before its break is seen. With capacity 3, "abc\nd"
    // therefore gives "abc" as continuing, then an empty piece that ends the line, then "d", and
    // counts two lines, not three.
    struct Case {
        const char *name;
        std::string data;
        int capacity;
        std::vector<std::string> pieces;  // "+" suffix: line continues
        int lines;
    } cases[] = {
        {"Pieces", "abcdefg\nxy", 3, {"abc+", "def+", "g", "xy"}, 2},
        {"ExactFit", "abc\nd", 3, {"abc+", "", "d"}, 2},
        {"CrLfAfterAFullPiece", "abc\r\nd\r\n", 3, {"abc+", "", "d"}, 2},
        {"CrLf", "a\r\n", 10, {"a"}, 1},
        {"DoubleLf", "a\n\nb", 10, {"a", "", "b"}, 3},
        {"NulNul", std::string("a\0\0b", 4), 10, {"a", "", "b"}, 3},
        {"CrCr", "\r\ra", 10, {"", "a"}, 2},
        {"OnlyBreak", "\n", 10, {}, 0},
    };
    for (const Case &c : cases) {
        // Fills of one and two bytes put the halves of a CR LF pair into different fills, which
        // must give the same pieces and count as one large fill.
        for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{INI_READ_BLOCK_SIZE}}) {
            int lines = 0;
            std::vector<Piece> pieces = readPieces(c.data, chunk, c.capacity, &lines);
            ASSERT_FALSE(pieces.empty());
            EXPECT_EQ(pieces.back().atEnd, 1);
            // The end comes as an empty piece of its own, after the last line, even when that line
            // has no break. It is removed so that the expected lists hold only text.
            EXPECT_EQ(pieces.back().lineEnded, 0);
            EXPECT_EQ(pieces.back().text, "");
            pieces.pop_back();
            std::vector<std::string> texts;
            for (const Piece &p : pieces) {
                EXPECT_EQ(p.atEnd, 0);
                texts.push_back(p.text + (p.lineEnded ? "" : "+"));
            }
            EXPECT_EQ(texts, c.pieces) << c.name << " chunk " << chunk;
            EXPECT_EQ(lines, c.lines) << c.name << " chunk " << chunk;
        }
    }
}

TEST(LineReader, FailedFillIsReturnedAndLeavesTheReader) {
    IniLineReader *reader = iniLineReaderCreate(nullptr);
    qxtest::ChunkSource source;
    source.data = "ab\ncd";
    // The first fill is exactly "ab" and its break, so the first line can be returned without a
    // second fill. The failure then strikes the read of "cd".
    source.chunk = 3;
    source.failAtFill = 2;
    source.attach(reader);
    char dest[16];
    int atEnd = 0;
    int lineEnded = 0;
    ASSERT_EQ(iniReadLine(reader, dest, 15, &atEnd, &lineEnded), 0);
    EXPECT_STREQ(dest, "ab");
    EXPECT_EQ(iniReadLine(reader, dest, 15, &atEnd, &lineEnded), INI_ERR_READ);
    EXPECT_EQ(reader->lineCount, 1);
    EXPECT_EQ(reader->available, 0);
    // With the fault off, the same reader goes on where it stopped: the failed read lost no bytes
    // and counted no line. The last line is reported as ended although the text has no break after
    // it.
    source.failAtFill = 0;
    ASSERT_EQ(iniReadLine(reader, dest, 15, &atEnd, &lineEnded), 0);
    EXPECT_STREQ(dest, "cd");
    EXPECT_EQ(lineEnded, 1);
    iniLineReaderDestroy(reader);
}

TEST(LineReader, ReadFileBlock) {
    qxtest::TempDir dir;
    std::string path = dir.file("block.bin");
    qxtest::writeFile(path, "0123456789");
    std::FILE *stream = std::fopen(path.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    char buffer[8];
    int n = -1;
    EXPECT_EQ(iniReadFileBlock(stream, 8, &n, buffer), 0);
    EXPECT_EQ(n, 8);
    // A short block is no error: two bytes are left of the ten. The call after it also returns 0
    // and reports the end by a count of 0, so callers must look at the count. Only the first n
    // bytes of the buffer belong to a block.
    EXPECT_EQ(iniReadFileBlock(stream, 8, &n, buffer), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(iniReadFileBlock(stream, 8, &n, buffer), 0);
    EXPECT_EQ(n, 0);
    std::fclose(stream);
}

TEST(Classify, LineKinds) {
    // The kinds are 0 for a comment, 1 for a header, 2 for a key with a value, 3 for an invalid
    // line and 4 for a key with an empty value. In colon mode the first separator of either sort
    // splits the line, so "a=b:c" has the value "b:c". A colon directly followed by an equals sign
    // is a single separator, but in "k : = v" the blank parts them and the value is "= v".
    struct Case {
        int colon;
        const char *line;
        int kind;
        const char *first;   // name for kind 1, key for kinds 2 and 4
        const char *second;  // value
    } cases[] = {
        {0, "; x=1", 0, nullptr, nullptr}, {0, "  ;", 0, nullptr, nullptr},  {0, "[ a b ]x", 1, "a b", nullptr},
        {0, "[a", 3, nullptr, nullptr},    {0, "[ ]", 3, nullptr, nullptr},  {0, "[]]", 3, nullptr, nullptr},
        {0, "k = v", 2, "k", "v"},         {0, "k =", 4, "k", ""},           {0, "k = \t", 4, "k", ""},
        {0, "=v", 3, nullptr, nullptr},    {0, "  =v", 3, nullptr, nullptr}, {0, "", 3, nullptr, nullptr},
        {0, " \t ", 3, nullptr, nullptr},  {0, "kv", 3, nullptr, nullptr},   {0, "k:v", 3, nullptr, nullptr},
        {0, "a:b=c", 2, "a:b", "c"},       {8, "k:v", 2, "k", "v"},          {8, "k:=v", 2, "k", "v"},
        {8, "a=b:c", 2, "a", "b:c"},       {8, "k : = v", 2, "k", "= v"},    {8, "k:", 4, "k", ""},
        {8, ":v", 3, nullptr, nullptr},    {0, "#k=v", 2, "#k", "v"},        {0, "k=;v", 2, "k", ";v"},
    };
    for (const Case &c : cases) {
        // The placeholder makes an output that was never written show up as "-" in the comparison.
        char name[64] = "-";
        char key[64] = "-";
        char value[64] = "-";
        EXPECT_EQ(iniClassifyLine(c.colon, c.line, name, key, value), c.kind) << c.line;
        if (c.kind == 1) {
            EXPECT_STREQ(name, c.first) << c.line;
        }
        if (c.kind == 2 || c.kind == 4) {
            EXPECT_STREQ(key, c.first) << c.line;
            EXPECT_STREQ(value, c.second) << c.line;
        }
    }
    char name[8];
    // This function takes the text after the opening bracket. It trims the name and ignores what
    // follows the closing bracket; without a closing bracket the line is invalid.
    EXPECT_EQ(iniParseSectionHeader("  x ] y", name), 1);
    EXPECT_STREQ(name, "x");
    EXPECT_EQ(iniParseSectionHeader("  ", name), 3);
}

}  // namespace
