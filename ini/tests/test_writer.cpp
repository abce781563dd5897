// The exact bytes the writer produces: CR LF line breaks, blank lines between
// sections, separators, quotes, the "(null)" section, the byte-order mark,
// continuation lines with and without a split character, and their limits.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "qxini/ini.h"
#include "qxtest/case_name.h"
#include "qxtest/documents.h"
#include "qxtest/fixtures.h"

namespace {

using qxtest::Document;

// Neither the sections nor the keys are in order here, so the expected texts also show that the
// writer puts out both sorted.
const char *twoSections = "[B]\nz=3\n[A]\ny = 2\nx = 1\n";

// One document, the settings it is saved with and the whole file expected. The limits and flags
// are set on the document just before the save, so a row can combine any reader mode with any
// writer mode.
struct LayoutCase {
    const char *name;
    const char *text;  // loaded first (none: an empty document)
    // Used for loading and also left on the document, because the writer consults it to decide how
    // a value must be quoted to read back.
    uint32_t parseFlags;
    std::function<void(IniFile *)> change;  // applied after loading
    uint32_t writeFlags;
    // Counts the characters of a line without its CR LF. "Desc = " and 34 characters make 41,
    // which just fits a limit of 41. A negative value means no limit.
    int maxLineLength;
    // The character after which a value is preferably cut, or 0 to cut wherever the room ends.
    int splitChar;
    std::string expected;
};

// Stands in for "no change", since calling an empty std::function would throw.
void nothing(IniFile *) {}

// The letters run on through the alphabet, so a part that starts or ends one character off differs
// from the expected text. For example, the second part of 24 characters starts at index 24 with
// "y". The value has no blanks or quotes that could move a cut.
std::string desc100() {
    std::string value;
    for (int i = 0; i < 100; ++i) value += static_cast<char>('a' + i % 26);
    return value;
}

// The cut positions follow from the prefix. "Desc Line0001 = " takes 16 characters, so a limit of
// 40 leaves 24 for the value, or 22 when two quotes are needed. PartsNotSpaced also cuts at 24,
// although its prefix is two characters shorter: the room is reckoned as if spaced. With a split
// character the cut goes after its last occurrence that fits, so a part can be shorter, as with
// "alpha,beta,gamma,delta," at 23 characters.
const LayoutCase layoutCases[] = {
    {"Default", twoSections, INI_PARSE_DEFAULT, nothing, INI_WRITE_DEFAULT, 80, 0,
     "[A]\r\nx = 1\r\ny = 2\r\n\r\n[B]\r\nz = 3\r\n\r\n"},
    {"Compact", twoSections, INI_PARSE_DEFAULT, nothing, INI_WRITE_DEFAULT | INI_WRITE_COMPACT, 80, 0,
     "[A]\r\nx = 1\r\ny = 2\r\n[B]\r\nz = 3\r\n"},
    {"CompactSetsOffSectionsMadeInMemory", twoSections, INI_PARSE_DEFAULT,
     [](IniFile *f) { iniSetValue(f, "Am", "k", "v", 0); }, INI_WRITE_DEFAULT | INI_WRITE_COMPACT, 80, 0,
     "[A]\r\nx = 1\r\ny = 2\r\n\r\n[Am]\r\nk = v\r\n\r\n[B]\r\nz = 3\r\n"},
    {"CompactSectionInMemoryFirst", twoSections, INI_PARSE_DEFAULT,
     [](IniFile *f) { iniSetValue(f, "0", "k", "v", 0); }, INI_WRITE_DEFAULT | INI_WRITE_COMPACT, 80, 0,
     "[0]\r\nk = v\r\n\r\n[A]\r\nx = 1\r\ny = 2\r\n[B]\r\nz = 3\r\n"},
    {"NotSpaced", twoSections, INI_PARSE_DEFAULT, nothing, INI_WRITE_SAFE | INI_WRITE_UNIQUE_TEMP, 80, 0,
     "[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nz=3\r\n\r\n"},
    {"Quotes", "[Q]\nd = \"a \"b\" c\"\ns = 'one'\n", INI_PARSE_DOUBLE_QUOTES | INI_PARSE_SINGLE_QUOTES, nothing,
     INI_WRITE_DEFAULT, 80, 0, "[Q]\r\nd = \"a \"b\" c\"\r\ns = 'one'\r\n\r\n"},
    {"SingleQuotesKeptAsValueByDefault", "[Q]\ns = 'one'\n", INI_PARSE_DEFAULT, nothing, INI_WRITE_DEFAULT, 80, 0,
     "[Q]\r\ns = 'one'\r\n\r\n"},
    {"NullSection", "top = 1\n[A]\nx = 1\n", INI_PARSE_DEFAULT | INI_PARSE_COLON, nothing, INI_WRITE_DEFAULT, 80, 0,
     "top = 1\r\n\r\n[A]\r\nx = 1\r\n\r\n"},
    {"NullSectionCompact", "top = 1\n[A]\nx = 1\n", INI_PARSE_DEFAULT | INI_PARSE_COLON, nothing,
     INI_WRITE_DEFAULT | INI_WRITE_COMPACT, 80, 0, "top = 1\r\n[A]\r\nx = 1\r\n"},
    {"ByteOrderMark", "[A]\nx = 1\n", INI_PARSE_DEFAULT, nothing, INI_WRITE_DEFAULT | INI_WRITE_BOM, 80, 0,
     "\xEF\xBB\xBF[A]\r\nx = 1\r\n\r\n"},
    // Values that would not read back bare take a quote the reader strips.
    {"EmptyValueQuoted", nullptr, INI_PARSE_DEFAULT, [](IniFile *f) { iniSetValue(f, "S", "k", "", 0); },
     INI_WRITE_DEFAULT, 80, 0, "[S]\r\nk = \"\"\r\n\r\n"},
    {"EmptyValueBareWhereTheReaderKeepsIt", nullptr, INI_PARSE_DEFAULT | INI_PARSE_EMPTY_VALUES,
     [](IniFile *f) { iniSetValue(f, "S", "k", "", 0); }, INI_WRITE_DEFAULT, 80, 0, "[S]\r\nk = \r\n\r\n"},
    {"QuotedValueQuotedAgain", nullptr, INI_PARSE_DEFAULT,
     [](IniFile *f) { iniSetValue(f, "S", "n", "\"John Smith\"", 0); }, INI_WRITE_DEFAULT, 80, 0,
     "[S]\r\nn = \"\"John Smith\"\"\r\n\r\n"},
    {"SingleQuotedWhereOnlySingleQuotesStrip", nullptr, INI_PARSE_SINGLE_QUOTES,
     [](IniFile *f) { iniSetValue(f, "S", "n", "'x'", 0); }, INI_WRITE_DEFAULT, 80, 0, "[S]\r\nn = ''x''\r\n\r\n"},
    {"QuoteTheReaderKeepsIsNotWritten", nullptr, INI_PARSE_DEFAULT,
     [](IniFile *f) { iniSetValue(f, "S", "n", "x", '\''); }, INI_WRITE_DEFAULT, 80, 0, "[S]\r\nn = x\r\n\r\n"},
    {"EmptySection", nullptr, INI_PARSE_DEFAULT,
     [](IniFile *f) {
         // Setting a value is what creates the section, so an empty one is made by adding an item
         // and taking it out again.
         iniSetValue(f, "E", "k", "v", 0);
         IniItem *item = nullptr;
         // Removal hands the item out through the pointer instead of destroying it, so it has to
         // be destroyed here. Positions in the list count from 1.
         iniListRemove(iniFindSection(f, "E")->items, 1, &item);
         iniItemDestroy(item);
     },
     INI_WRITE_DEFAULT, 80, 0, "[E]\r\n\r\n"},
    {"EmptyDocument", nullptr, INI_PARSE_DEFAULT, nothing, INI_WRITE_DEFAULT | INI_WRITE_BOM, 80, 0, "\xEF\xBB\xBF"},
    {"FitsExactly", nullptr, INI_PARSE_DEFAULT,
     [](IniFile *f) { iniSetValue(f, "S", "Desc", std::string(34, 'v').c_str(), 0); }, INI_WRITE_DEFAULT, 41, 0,
     "[S]\r\nDesc = " + std::string(34, 'v') + "\r\n\r\n"},
    {"FiveParts", nullptr, INI_PARSE_DEFAULT, [](IniFile *f) { iniSetValue(f, "S", "Desc", desc100().c_str(), 0); },
     INI_WRITE_DEFAULT, 40, 0,
     "[S]\r\nDesc Line0001 = " + desc100().substr(0, 24) + "\r\nDesc Line0002 = " + desc100().substr(24, 24) +
         "\r\nDesc Line0003 = " + desc100().substr(48, 24) + "\r\nDesc Line0004 = " + desc100().substr(72, 24) +
         "\r\nDesc Line0005 = " + desc100().substr(96) + "\r\n\r\n"},
    {"PartsNotSpaced", nullptr, INI_PARSE_DEFAULT,
     [](IniFile *f) { iniSetValue(f, "S", "Desc", desc100().substr(0, 40).c_str(), 0); },
     INI_WRITE_SAFE | INI_WRITE_UNIQUE_TEMP, 40, 0,
     "[S]\r\nDesc Line0001=" + desc100().substr(0, 24) + "\r\nDesc Line0002=" + desc100().substr(24, 16) + "\r\n\r\n"},
    {"QuotedParts", nullptr, INI_PARSE_DEFAULT,
     [](IniFile *f) { iniSetValue(f, "S", "Desc", desc100().substr(0, 40).c_str(), '"'); }, INI_WRITE_DEFAULT, 40, 0,
     "[S]\r\nDesc Line0001 = \"" + desc100().substr(0, 22) + "\"\r\nDesc Line0002 = \"" + desc100().substr(22, 18) +
         "\"\r\n\r\n"},
    {"QuotedSplitAtLastSpaceThatFits", nullptr, INI_PARSE_DEFAULT,
     [](IniFile *f) { iniSetValue(f, "S", "Desc", "alpha beta gamma delta epsilon zeta eta theta", '"'); },
     INI_WRITE_DEFAULT, 40, ' ',
     "[S]\r\nDesc Line0001 = \"alpha beta gamma \"\r\nDesc Line0002 = \"delta epsilon zeta \"\r\n"
     "Desc Line0003 = \"eta theta\"\r\n\r\n"},
    // The reader trims unquoted parts, so they are never cut beside a blank.
    {"UnquotedNeverSplitBesideABlank", nullptr, INI_PARSE_DEFAULT,
     [](IniFile *f) { iniSetValue(f, "S", "Desc", "alpha beta gamma delta epsilon zeta eta theta", 0); },
     INI_WRITE_DEFAULT, 40, ' ',
     "[S]\r\nDesc Line0001 = alpha beta gamma delta e\r\nDesc Line0002 = psilon zeta eta theta\r\n\r\n"},
    {"UnquotedSplitAtLastCommaThatFits", nullptr, INI_PARSE_DEFAULT,
     [](IniFile *f) { iniSetValue(f, "S", "Desc", "alpha,beta,gamma,delta,epsilon,zeta", 0); }, INI_WRITE_DEFAULT, 40,
     ',', "[S]\r\nDesc Line0001 = alpha,beta,gamma,delta,\r\nDesc Line0002 = epsilon,zeta\r\n\r\n"},
    // Nor so that a part is enclosed in quotes, which the reader would strip.
    {"UnquotedPartNeverEnclosedInQuotes", nullptr, INI_PARSE_DEFAULT,
     [](IniFile *f) { iniSetValue(f, "S", "Desc", "\"abcdefghijklmnopqrstuv\"wxyz012345", 0); }, INI_WRITE_DEFAULT, 40,
     0, "[S]\r\nDesc Line0001 = \"abcdefghijklmnopqrstuv\r\nDesc Line0002 = \"wxyz012345\r\n\r\n"},
    // A key the reader would take for a continuation part is written as one.
    {"KeyLikeAFirstPart", nullptr, INI_PARSE_DEFAULT, [](IniFile *f) { iniSetValue(f, "S", "Desc Line1", "v", 0); },
     INI_WRITE_DEFAULT, -1, 0, "[S]\r\nDesc Line1 Line0001 = v\r\n\r\n"},
    {"KeyLikeALaterPartAfterParts", nullptr, INI_PARSE_DEFAULT,
     [](IniFile *f) {
         // 40 characters do not fit behind "D = " in a line of 40, so this value is written in
         // parts, 27 and 13 characters long. After them a plain "D Line2" would be read as one
         // more part of "D", so that key gets a part number of its own.
         iniSetValue(f, "S", "D", desc100().substr(0, 40).c_str(), 0);
         iniSetValue(f, "S", "D Line2", "v", 0);
         // The contrast to "D": the value of "E" fits on one line, no parts come before "E Line2",
         // and so that key is written unchanged.
         iniSetValue(f, "S", "E", "w", 0);
         iniSetValue(f, "S", "E Line2", "x", 0);
     },
     INI_WRITE_DEFAULT, 40, 0,
     "[S]\r\nD Line0001 = " + desc100().substr(0, 27) + "\r\nD Line0002 = " + desc100().substr(27, 13) +
         "\r\nD Line2 Line0001 = v\r\nE = w\r\nE Line2 = x\r\n\r\n"},
    // A section that a file names "(null)" keeps its header; only the keys read
    // before any header in colon mode are written without one, and first.
    {"SectionNamedNull", "[!]\nb = 1\n[(null)]\nk = 2\n", INI_PARSE_DEFAULT, nothing, INI_WRITE_DEFAULT, 80, 0,
     "[!]\r\nb = 1\r\n\r\n[(null)]\r\nk = 2\r\n\r\n"},
    {"NullSectionFirst", "top = 1\n[!]\nb = 2\n", INI_PARSE_DEFAULT | INI_PARSE_COLON, nothing, INI_WRITE_DEFAULT, 80,
     0, "top = 1\r\n\r\n[!]\r\nb = 2\r\n\r\n"},
    // Text that would begin like a byte-order mark is preceded by the UTF-8 mark.
    {"KeyLikeAUtf16Mark", "\xFF\xFF = 1\n\xFF\xFE = 2\n", INI_PARSE_DEFAULT | INI_PARSE_COLON, nothing,
     INI_WRITE_DEFAULT, 80, 0, "\xEF\xBB\xBF\xFF\xFE = 2\r\n\xFF\xFF = 1\r\n\r\n"},
    {"KeyLikeAUtf8Mark", "\xEF\xBB\xBF\xEF\xBB\xBFk = 1\n", INI_PARSE_DEFAULT | INI_PARSE_COLON, nothing,
     INI_WRITE_DEFAULT, 80, 0, "\xEF\xBB\xBF\xEF\xBB\xBFk = 1\r\n\r\n"},
    {"KeyLikeAMarkWithTheMarkAsked", "\xFF\xFF = 1\n\xFE\xFF = 2\n", INI_PARSE_DEFAULT | INI_PARSE_COLON, nothing,
     INI_WRITE_DEFAULT | INI_WRITE_BOM, 80, 0, "\xEF\xBB\xBF\xFE\xFF = 2\r\n\xFF\xFF = 1\r\n\r\n"},
    {"SplitWithoutSpaceTakesRoom", nullptr, INI_PARSE_DEFAULT,
     [](IniFile *f) { iniSetValue(f, "S", "Desc", "abcdefghijklmnopqrstuvwxyz0123 end", 0); }, INI_WRITE_DEFAULT, 40,
     ' ', "[S]\r\nDesc Line0001 = abcdefghijklmnopqrstuvwx\r\nDesc Line0002 = yz0123 end\r\n\r\n"},
    {"NoLimit", nullptr, INI_PARSE_DEFAULT, [](IniFile *f) { iniSetValue(f, "S", "Desc", desc100().c_str(), 0); },
     INI_WRITE_DEFAULT, -1, 0, "[S]\r\nDesc = " + desc100() + "\r\n\r\n"},
    {"AnyNegativeLimitMeansNoLimit", nullptr, INI_PARSE_DEFAULT,
     [](IniFile *f) { iniSetValue(f, "S", "Desc", desc100().c_str(), 0); }, INI_WRITE_DEFAULT, -7, 0,
     "[S]\r\nDesc = " + desc100() + "\r\n\r\n"},
};

// Needs no members, because each case works in its own folder with its own document.
class Layout : public testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, WritesTheseBytes) {
    const LayoutCase &c = GetParam();
    qxtest::TempDir dir;
    Document file =
        c.text != nullptr ? qxtest::loadText(dir.file("in.ini"), c.text, c.parseFlags) : qxtest::newDocument();
    ASSERT_TRUE(file);
    // Sets the reader mode on a document made in memory as well, since no loading did it. The two
    // rows with an empty value differ only in these flags: one is written with quotes and the
    // other bare.
    file->parseFlags = c.parseFlags;
    c.change(file.get());
    file->writeFlags = c.writeFlags;
    file->maxLineLength = c.maxLineLength;
    file->splitChar = c.splitChar;
    const std::string out = dir.file("out.ini");
    ASSERT_EQ(iniSaveFile(file.get(), out.c_str()), 0);
    // Compares the complete file, so a missing blank line at the end or an extra byte fails the
    // test as well.
    EXPECT_EQ(qxtest::readFile(out), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, Layout, testing::ValuesIn(layoutCases), qxtest::CaseName());

// An item written straight to a stream of a file of the test folder.
class ItemWriter : public testing::Test {
protected:
    // Returns the bytes that reached the file and gives the writer's code through result, so a
    // test can check that a refused item left the file empty.
    std::string write(const char *key, const char *value, int quote, int maxLineLength, int *result) {
        const std::string path = dir.file("item.txt");
        // Binary mode, so that the C library does not translate line ends and the file holds just
        // what the writer sent.
        std::FILE *stream = std::fopen(path.c_str(), "wb");
        EXPECT_NE(stream, nullptr);
        // The item only borrows the caller's strings and lives on the stack, so it must not be
        // passed to iniItemDestroy. The casts are needed because the item's fields are not const.
        IniItem item{const_cast<char *>(key), const_cast<char *>(value), -1, quote};
        *result = iniWriteItem(&item, stream, maxLineLength, 0, INI_WRITE_SPACED);
        // Closing flushes the stream, so it has to come before the file is read back.
        std::fclose(stream);
        return qxtest::readFile(path);
    }
    qxtest::TempDir dir;
};

TEST_F(ItemWriter, NoRoomForAPartWritesNothing) {
    // Each limit leaves no room for a single character of the value. "abcd Line0001 = " is 16
    // characters long, so 16 leaves none, and with two quotes 18 leaves none either. The limit 0
    // is a real limit and refuses the item, unlike a negative one.
    const struct {
        const char *key;
        int quote;
        int maxLineLength;
    } cases[] = {{"abcdefgh", 0, 10}, {"abcd", 0, 16}, {"abcd", '"', 18}, {"k", 0, 0}};
    for (const auto &c : cases) {
        int result = 0;
        EXPECT_EQ(write(c.key, "a value too long for the line", c.quote, c.maxLineLength, &result), "");
        EXPECT_EQ(result, INI_ERR_LINE_LENGTH) << c.key << " " << c.maxLineLength;
    }
    int result = 0;
    // The prefix of 16 characters leaves one for the value, so each of the 16 characters becomes a
    // line of its own.
    const std::string out = write("abcd", "a_value_too_long", 0, 17, &result);
    EXPECT_EQ(result, 0) << "one character of room is enough";
    EXPECT_EQ(out.substr(0, 38), "abcd Line0001 = a\r\nabcd Line0002 = _\r\n");
    // 16 lines, each with 17 characters and a CR LF.
    EXPECT_EQ(out.size(), 16u * 19);
    // Unless a part would be a blank alone, which the reader would drop.
    EXPECT_EQ(write("abcd", "a value too long", 0, 17, &result), "");
    // The first part, "a", would have fit, yet the file is empty: the whole item is checked before
    // its first line is written.
    EXPECT_EQ(result, INI_ERR_LINE_LENGTH);
}

// Past part 9999 the number takes a fifth digit; every line still fits its buffer.
TEST_F(ItemWriter, PartNumbersGrowPastFourDigits) {
    // One character fits on each line, since "K Line0001 = " takes 13 of the 14, so this value
    // needs 10001 parts and passes part 9999 by two.
    const std::string value(10001, 'x');
    int result = 0;
    const std::string out = write("K", value.c_str(), 0, 14, &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(out.substr(0, 30), "K Line0001 = x\r\nK Line0002 = x");
    EXPECT_NE(out.find("K Line9999 = x\r\nK Line10000 = x\r\nK Line10001 = x\r\n"), std::string::npos);
    // Lines up to part 9999 take 14 characters and the CR LF, and the last two take one more.
    // Those two exceed the limit of 14 by a character, so the limit holds only for numbers of four
    // digits.
    EXPECT_EQ(out.size(), 9999u * 16 + 2u * 17);
}

// Names set in memory that no INI line reads back: the save refuses them, so
// that their items cannot fall into another section or key on the next load,
// and the target keeps its old content.
TEST(Writer, NamesNoLineCarriesFailTheSave) {
    // Each row has a character that would end the name early or turn the line into something else,
    // such as "]" in a section name or "=" in a key. Rows with "#" and ":" set the reader flag
    // that gives the character its meaning.
    const struct {
        const char *section;
        const char *key;
        uint32_t parseFlags;
    } cases[] = {
        {"][nabled", "k", INI_PARSE_DEFAULT}, {"a]b", "k", INI_PARSE_DEFAULT},  {"S", "#k", INI_PARSE_HASH_COMMENTS},
        {"a\nb", "k", INI_PARSE_DEFAULT},     {"S", "a=b", INI_PARSE_DEFAULT},  {"S", ";k", INI_PARSE_DEFAULT},
        {"S", "[k", INI_PARSE_DEFAULT},       {"S", "a\rb", INI_PARSE_DEFAULT}, {"S", "a:b", INI_PARSE_COLON},
    };
    // Keeping the layout or not, the save names the cause.
    for (const auto &c : cases) {
        for (uint32_t keep : {0u, uint32_t{INI_WRITE_KEEP_LAYOUT}}) {
            // A new folder for each pass, so that the check of its entries below sees only what
            // this save left behind.
            qxtest::TempDir dir;
            const std::string path = dir.file("out.ini");
            qxtest::writeFile(path, "[old]\r\n");
            Document file = qxtest::newDocument();
            file->parseFlags = c.parseFlags;
            file->writeFlags |= keep;
            // Setting the value succeeds: such names are accepted in memory and refused only when
            // the document is saved.
            ASSERT_EQ(iniSetValue(file.get(), c.section, c.key, "v", 0), 1) << c.section << " " << c.key;
            // The same code is returned for each of these names, though none of them is empty.
            EXPECT_EQ(iniSaveFile(file.get(), path.c_str()), INI_ERR_EMPTY_NAME) << c.section << " " << c.key;
            EXPECT_EQ(qxtest::readFile(path), "[old]\r\n");
            // No temporary file may remain beside the target after a refused save.
            EXPECT_EQ(qxtest::folderEntries(dir.path()), std::vector<std::string>{"out.ini"});
        }
    }
    // Without colon mode a ":" is an ordinary character of a key, and
    // without INI_PARSE_HASH_COMMENTS a "#".
    qxtest::TempDir dir;
    Document file = qxtest::newDocument();
    ASSERT_EQ(iniSetValue(file.get(), "S", "a:b", "v", 0), 1);
    ASSERT_EQ(iniSetValue(file.get(), "S", "#k", "v", 0), 1);
    EXPECT_EQ(iniSaveFile(file.get(), dir.file("out.ini").c_str()), 0);
}

// A line break in a value would end its line and start another (a value
// could add a section): the save refuses it, with or without keeping the
// layout, and leaves the file as it was.
TEST(Writer, ValuesWithALineBreakFailTheSave) {
    // A lone LF, a lone CR and the pair are all refused. The first value would otherwise add a
    // section "evil" with a key of its own to the file.
    for (const char *value : {"x\n[evil]\nroot = yes", "one\rtwo", "a\r\nb"}) {
        // INI_WRITE_SPACED alone leaves out the flags for a safe write and a unique temporary
        // name, so the old content must survive without their help.
        for (uint32_t flags : {uint32_t{INI_WRITE_DEFAULT}, uint32_t{INI_WRITE_DEFAULT | INI_WRITE_KEEP_LAYOUT},
                               uint32_t{INI_WRITE_SPACED}}) {
            qxtest::TempDir dir;
            const std::string path = dir.file("out.ini");
            qxtest::writeFile(path, "; kept\n[a]\nk = v\n");
            // The text is read before loadText is called, so the document is loaded from the
            // content the file already has, and the save then goes to that same path.
            Document file = qxtest::loadText(path, qxtest::readFile(path));
            ASSERT_TRUE(file);
            file->writeFlags = flags;
            ASSERT_EQ(iniSetValue(file.get(), "a", "k", value, 0), 1);
            EXPECT_EQ(iniSaveFile(file.get(), path.c_str()), INI_ERR_EMPTY_NAME) << value << " " << flags;
            EXPECT_EQ(qxtest::readFile(path), "; kept\n[a]\nk = v\n");
            EXPECT_EQ(qxtest::folderEntries(dir.path()), std::vector<std::string>{"out.ini"});
        }
    }
}

TEST(WriteText, NoneWritesNothingAndLineFeedsBecomeCrLf) {
    qxtest::TempDir dir;
    const std::string path = dir.file("text.txt");
    std::FILE *stream = std::fopen(path.c_str(), "wb");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(iniWriteText(stream, nullptr), 0);
    EXPECT_EQ(iniWriteText(stream, ""), 0);
    EXPECT_EQ(iniWriteText(stream, "\na\n\nb"), 0);
    // The LF is expanded whatever comes before it, so text that already has CR LF gets a second
    // CR. Callers pass bare line feeds.
    EXPECT_EQ(iniWriteText(stream, "\r\n"), 0);
    std::fclose(stream);
    // The first text gives everything up to "b", with CR LF for each of its three line feeds, and
    // the last call adds CR, CR, LF. The null and the empty text add nothing.
    EXPECT_EQ(qxtest::readFile(path), "\r\na\r\n\r\nb\r\r\n");
}

// The writer hands its lines to the stream in large pieces, yet a write that
// fails must leave the stream with exactly the lines before it, as one write
// per line would.
TEST(Writer, AFailedLineLeavesTheLinesBeforeItInTheStream) {
    qxtest::TempDir dir;
    // The value of "long" has 46 characters and the limit of 30 leaves 14 per part, so it takes
    // four lines. Faults can then also strike in the middle of an item.
    Document file = qxtest::loadText(dir.file("in.ini"),
                                     "[B]\nz=3\nlong=abcdefghijklmnopqrstuvwxyz0123456789abcdefghij\n[A]\ny=2\n",
                                     INI_PARSE_DEFAULT);
    ASSERT_TRUE(file);
    file->maxLineLength = 30;
    // Writes the document to a fresh file with the write numbered failAt failing, and returns what
    // arrived there. With 0 no write fails, which gives the text to compare with.
    const auto writeAll = [&](int failAt, int *result) {
        const std::string path = dir.file("out.txt");
        std::FILE *stream = std::fopen(path.c_str(), "wb");
        EXPECT_NE(stream, nullptr);
        {
            // The faults last only for this block, so the flush in fclose below is not disturbed
            // and the lines already handed over reach the file.
            qxtest::WriteFaults faults(failAt);
            *result = iniWriteSections(file.get(), stream);
        }
        std::fclose(stream);
        return qxtest::readFile(path);
    };
    int result = -1;
    const std::string whole = writeAll(0, &result);
    ASSERT_EQ(result, 0);
    // Guards the setup: if the value were no longer split, the loop would pass without testing a
    // failure between parts.
    ASSERT_NE(whole.find("long Line0002"), std::string::npos);
    std::size_t lineEnd = 0;
    int failAt = 1;
    // One failing write per line, in step with the text: failAt 1 must leave an empty file, failAt
    // 2 only "[A]" and its CR LF, and so on until lineEnd reaches the end. A blank line advances
    // it by just two bytes.
    for (; lineEnd < whole.size(); ++failAt) {
        EXPECT_EQ(writeAll(failAt, &result), whole.substr(0, lineEnd)) << failAt;
        EXPECT_EQ(result, INI_ERR_WRITE) << failAt;
        lineEnd = whole.find("\r\n", lineEnd) + 2;
    }
    // The file has ten lines, blank ones included, so the loop should leave failAt at 11. This
    // check catches a loop that ended far too early.
    EXPECT_GT(failAt, 8);
}

TEST(WriteText, FailedWriteReportsTheWriteError) {
    qxtest::TempDir dir;
    const std::string path = dir.file("text.txt");
    std::FILE *stream = std::fopen(path.c_str(), "wb");
    ASSERT_NE(stream, nullptr);
    {
        // The second write fails. The piece "ab" goes out first, and the line break after it is
        // the write that fails.
        qxtest::WriteFaults faults(2);
        EXPECT_EQ(iniWriteText(stream, "ab\ncd"), INI_ERR_WRITE);
        // Counts the failed write too. A total of 2 shows that nothing more was tried after it, so
        // "cd" is not sent on behind a missing line break.
        EXPECT_EQ(faults.writes(), 2);
    }
    std::fclose(stream);
    EXPECT_EQ(qxtest::readFile(path), "ab");
}

}  // namespace
