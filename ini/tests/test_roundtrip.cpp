// Load, save and load again: generated documents come back with the same
// sections, keys, values and quote characters, with and without a line-length
// limit. The values the format cannot carry unchanged are shown one by one.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/alloc.h"
#include "qxini/ini.h"
#include "qxtest/case_name.h"
#include "qxtest/documents.h"
#include "qxtest/fixtures.h"

namespace {

using qxtest::Document;
using qxtest::dumpDocument;
using qxtest::LineNumbers;

// Reading with both quote kinds and empty values keeps what the writer puts.
constexpr uint32_t roundTripParse = INI_PARSE_EMPTY_VALUES | INI_PARSE_DOUBLE_QUOTES | INI_PARSE_SINGLE_QUOTES;

struct ModelItem {
    std::string key;
    std::string value;
    int quote;
};
struct ModelSection {
    std::string name;
    std::vector<ModelItem> items;
};

class Generator {
public:
    explicit Generator(std::uint32_t seed) : random_(seed) {}

    int below(int n) { return static_cast<int>(random_() % static_cast<std::uint32_t>(n)); }

    // Names: letters, digits, inner spaces and punctuation other than the
    // format's own ("=", "]", ";" first, "[" first), made unique by a prefix so
    // that no two compare equal without regard to letter case.
    std::string name(int index) {
        static const std::string middle = "abcXYZ019 _-.#";
        std::string text = "n" + std::to_string(index) + "_";
        for (int i = below(12); i > 0; --i) text += middle[below(static_cast<int>(middle.size()))];
        return text + "e";
    }

    // Unquoted values: no white space at the ends, no quote characters, and
    // when they may be split, no white space at all (parts are trimmed).
    // Quoted values may hold any byte but line breaks and NUL.
    ModelItem item(int index) {
        ModelItem result{name(index), "", 0};
        const int kind = below(3);
        const bool longValue = below(4) == 0;
        const int length = longValue ? 81 + below(400) : below(30);
        std::string value;
        for (int i = 0; i < length; ++i) {
            int ch = 32 + below(95 + 8);
            if (ch >= 127) ch = 0xA0 + below(0x60);  // some bytes above 0x7F
            value += static_cast<char>(ch);
        }
        if (kind == 0) {
            std::string clean;
            for (char ch : value)
                if (ch != '"' && ch != '\'' && ch != ' ' && ch != '\t') clean += ch;
            if (clean.empty()) clean = "v";
            result.value = clean;
        } else {
            result.value = value;
            result.quote = kind == 1 ? '"' : '\'';
        }
        return result;
    }

    std::vector<ModelSection> document() {
        std::vector<ModelSection> sections(1 + below(6));
        for (std::size_t s = 0; s < sections.size(); ++s) {
            sections[s].name = name(static_cast<int>(s));
            for (int i = below(8); i >= 0; --i) sections[s].items.push_back(item(i));
        }
        return sections;
    }

private:
    std::mt19937 random_;
};

std::string text(const std::vector<ModelSection> &sections) {
    std::string out;
    for (const auto &section : sections) {
        out += "[" + section.name + "]\n";
        for (const auto &item : section.items) {
            const std::string quote = item.quote != 0 ? std::string(1, static_cast<char>(item.quote)) : "";
            out += item.key + " = " + quote + item.value + quote + "\n";
        }
    }
    return out;
}

void expectModel(IniFile *file, const std::vector<ModelSection> &sections) {
    ASSERT_EQ(iniSectionCount(file), static_cast<int>(sections.size()));
    for (const auto &section : sections) {
        IniSection *found = iniFindSection(file, section.name.c_str());
        ASSERT_NE(found, nullptr) << section.name;
        ASSERT_EQ(iniListCount(found->items), static_cast<int>(section.items.size())) << section.name;
        for (const auto &item : section.items) {
            IniItem *stored = iniFindItem(found, 0, item.key.c_str());
            ASSERT_NE(stored, nullptr) << item.key;
            EXPECT_EQ(std::string(stored->value), item.value) << item.key;
            EXPECT_EQ(stored->quote, item.quote) << item.key;
        }
    }
}

class RoundTrip : public testing::TestWithParam<int> {};

TEST_P(RoundTrip, GeneratedDocumentsComeBackUnchanged) {
    int continued = 0;
    for (std::uint32_t seed = 1; seed <= 25; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        qxtest::TempDir dir;
        Generator generator(seed);
        const auto model = generator.document();
        Document first = qxtest::loadText(dir.file("first.ini"), text(model), roundTripParse);
        ASSERT_TRUE(first);
        expectModel(first.get(), model);
        first->maxLineLength = GetParam();
        first->splitChar = seed % 2 == 0 ? ',' : 0;
        ASSERT_EQ(iniSaveFile(first.get(), dir.file("saved.ini").c_str()), 0);
        Document second = qxtest::newDocument();
        second->parseFlags = roundTripParse;
        ASSERT_EQ(iniLoadFile(second.get(), dir.file("saved.ini").c_str()), 0);
        EXPECT_EQ(dumpDocument(second.get(), LineNumbers::hidden), dumpDocument(first.get(), LineNumbers::hidden));
        if (qxtest::readFile(dir.file("saved.ini")).find(" Line0002 = ") != std::string::npos) ++continued;
    }
    if (GetParam() > 0)
        EXPECT_GT(continued, 5) << "long values were written as continuation lines";
    else
        EXPECT_EQ(continued, 0);
}

INSTANTIATE_TEST_SUITE_P(LineLimits, RoundTrip, testing::Values(80, -1),
                         [](const testing::TestParamInfo<int> &caseInfo) {
                             return std::string(caseInfo.param > 0 ? "WithALineLimit" : "WithoutALineLimit");
                         });

// Values set in memory that a reader could easily take apart (blanks and
// quotes at the ends, empty values, keys like parts, values split beside
// blanks) and what a reload gives: each value as it was set.
struct Exception {
    const char *name;
    const char *key;
    const char *value;
    int quote;
    int maxLineLength;
    int splitChar;
    std::string expected;  // the reloaded section "S", without line numbers
};

const Exception exceptions[] = {
    {"UnquotedWhiteSpaceAtTheEnds", "k", "  padded\t", 0, 80, 0, "[S]\nk=  padded\t q34\n"},
    {"UnquotedValueInQuotes", "k", "\"inner\"", 0, 80, 0, "[S]\nk=\"inner\" q34\n"},
    {"UnquotedValueInQuotesInParts", "k", "\"inner part one, inner part two, inner three\"", 0, 40, 0,
     "[S]\nk=\"inner part one, inner part two, inner three\" q34\n"},
    {"EmptyUnquotedValue", "k", "", 0, 80, 0, "[S]\nk= q34\n"},
    // Single quotes that the default reader keeps are part of the value.
    {"SingleQuoteTheReaderKeeps", "k", "x", '\'', 80, 0, "[S]\nk=x\n"},
    // The longest parts would leave "\" \"", which the reader strips.
    {"CutLooksAhead", "k", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaabc\" \"", 0, 40, 0,
     "[S]\nk=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaabc\" \"\n"},
    {"KeyLikeAContinuation", "Desc Line0001", "x", 0, 80, 0, "[S]\nDesc Line0001=x\n"},
    {"SplitJustAfterSpaces", "k", "aaaaaaaaaaaaaaaaaaa bbbbbbbbbbbbbbbbbbbb", 0, 40, ' ',
     "[S]\nk=aaaaaaaaaaaaaaaaaaa bbbbbbbbbbbbbbbbbbbb\n"},
};

class FormatException : public testing::TestWithParam<Exception> {};

TEST_P(FormatException, ComesBackAs) {
    const Exception &c = GetParam();
    qxtest::TempDir dir;
    Document file = qxtest::newDocument();
    ASSERT_EQ(iniSetValue(file.get(), "S", c.key, "placeholder", c.quote), 1);
    IniItem *item = iniFindItem(iniFindSection(file.get(), "S"), 0, c.key);
    iniFree(item->value);
    item->value = qxini::copyText(c.value, std::string_view(c.value).size());
    file->maxLineLength = c.maxLineLength;
    file->splitChar = c.splitChar;
    ASSERT_EQ(iniSaveFile(file.get(), dir.file("x.ini").c_str()), 0);
    Document back = qxtest::newDocument();
    ASSERT_EQ(iniLoadFile(back.get(), dir.file("x.ini").c_str()), 0);
    EXPECT_EQ(dumpDocument(back.get(), LineNumbers::hidden), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, FormatException, testing::ValuesIn(exceptions), qxtest::CaseName());

TEST(RoundTripOrder, CommentsAreDroppedAndOrderBecomesSorted) {
    qxtest::TempDir dir;
    Document file = qxtest::loadText(dir.file("in.ini"), "; heading\n[b]\nz = 1\ny = 2\n[A]\n; note\nx = 3\n");
    ASSERT_TRUE(file);
    ASSERT_EQ(iniSaveFile(file.get(), dir.file("out.ini").c_str()), 0);
    EXPECT_EQ(qxtest::readFile(dir.file("out.ini")), "[A]\r\nx = 3\r\n\r\n[b]\r\ny = 2\r\nz = 1\r\n\r\n");
}

// Documents read from text that once did not survive a save and a reload with
// the same options. Each must come back the same, every item found by its own
// key before and after.
struct Reloaded {
    const char *name;
    std::string text;
    uint32_t parseFlags = INI_PARSE_DEFAULT;
    int sorted = 1;
    int uniqueNames = 1;
    int maxLineLength = 80;
    int splitChar = 0;
    std::string loaded;  // the document as first read, without line numbers
};

std::vector<Reloaded> reloadedCases() {
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::string quoted = "\"" + letters.substr(0, 25) + "\"" + letters.substr(30);
    const std::string singleQuoted = "'" + letters.substr(0, 25) + "'" + letters.substr(30);
    const std::string words = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu";
    return {
        // A run whose base key is already a key of the section.
        {"RunOnAnExistingKey", "[s]\nk = 1\nk Line0001 = 2\n", INI_PARSE_DEFAULT, 1, 1, 80, 0, "[s]\nk=2\n"},
        {"RunOnAnExistingKeyUnsorted", "[s]\nk Line0001 = 2\nj = 0\nK = 1\n", INI_PARSE_DEFAULT, 0, 1, 80, 0,
         "[s]\nk=1\nj=0\n"},
        // A base key ending in blanks, and a key that orders below a blank.
        {"BaseKeyEndingInBlanks", "[s]\nEnabled  Line1 = True\nEnabled\x01 = 1\n", INI_PARSE_DEFAULT, 1, 1, 80, 0,
         "[s]\nEnabled=True\nEnabled\x01=1\n"},
        // A section that the file names "(null)".
        {"SectionNamedNull", "[(null)]\nk = 1\n", INI_PARSE_DEFAULT, 1, 1, 80, 0, "[(null)]\nk=1\n"},
        {"SectionNamedNullInColonMode", "[!]\nb = 1\n[(null)]\nk = 1\n", INI_PARSE_DEFAULT | INI_PARSE_COLON, 1, 1, 80,
         0, "[!]\nb=1\n[(null)]\nk=1\n"},
        {"KeysBeforeAnyHeaderSortedAfterASection", "top = 1\n[!]\nb = 2\n", INI_PARSE_DEFAULT | INI_PARSE_COLON, 1, 1,
         80, 0, "[!]\nb=2\n[(null)]\ntop=1\n"},
        {"BothKindsOfNullSection", "top = 1\n[!]\nb = 2\n[(null)]\nk = 3\n", INI_PARSE_DEFAULT | INI_PARSE_COLON, 1, 0,
         80, 0, "[!]\nb=2\n[(null)]\ntop=1\n[(null)]\nk=3\n"},
        // Text that would begin with a byte-order mark.
        {"KeyLikeAUtf16Mark", "\xFF\xFF = 1\n\xFF\xFE = 2\n", INI_PARSE_DEFAULT | INI_PARSE_COLON, 1, 1, 80, 0,
         "[(null)]\n\xFF\xFE=2\n\xFF\xFF=1\n"},
        {"KeyLikeAUtf8Mark", "\xEF\xBB\xBF\xEF\xBB\xBFk = 1\n", INI_PARSE_DEFAULT | INI_PARSE_COLON, 1, 1, 80, 0,
         "[(null)]\n\xEF\xBB\xBFk=1\n"},
        // Parts of an unquoted value that would begin and end with a quote,
        // or with a blank.
        {"PartInDoubleQuotes", "[s]\nk = " + quoted + "\n", INI_PARSE_DEFAULT, 1, 1, 40, 0, "[s]\nk=" + quoted + "\n"},
        {"PartInSingleQuotes", "[s]\nk = " + singleQuoted + "\n", INI_PARSE_DEFAULT | INI_PARSE_SINGLE_QUOTES, 1, 1, 40,
         0, "[s]\nk=" + singleQuoted + "\n"},
        {"PartsBesideBlanks", "[s]\nk = " + words + "\n", INI_PARSE_DEFAULT, 1, 1, 40, 0, "[s]\nk=" + words + "\n"},
        {"PartsBesideBlanksSplitAtBlanks", "[s]\nk = " + words + "\n", INI_PARSE_DEFAULT, 1, 1, 40, ' ',
         "[s]\nk=" + words + "\n"},
        // A key that contains " Line".
        {"KeyContainingLine", "[s]\nCommand Line = " + letters + "\nStatus Line = x\n", INI_PARSE_DEFAULT, 1, 1, 40, 0,
         "[s]\nCommand Line=" + letters + "\nStatus Line=x\n"},
        // Keys that are continuation parts themselves, beside values written
        // in parts; unsorted, a later part alone comes before the same run.
        {"LaterPartAloneAfterARun", "[s]\na Line0002 = alone\na Line0001 = " + letters + "\n", INI_PARSE_DEFAULT, 1, 1,
         40, 0, "[s]\na=" + letters + "\na Line0002=alone\n"},
        {"LaterPartAloneBeforeARun", "[s]\na Line0002 = alone\na Line0001 = " + letters + "\n", INI_PARSE_DEFAULT, 0, 1,
         40, 0, "[s]\na Line0002=alone\na=" + letters + "\n"},
        {"BaseKeyThatIsAFirstPart", "[s]\nA Line1 Line1 = x\n", INI_PARSE_DEFAULT, 1, 1, -1, 0, "[s]\nA Line1=x\n"},
        // A run begun without quotes whose later part is quoted.
        {"UnquotedRunWithQuotedParts", "[s]\nk Line1 = a\nk Line2 = \" \"\nq Line1 = \"\nq Line2 = \"b\"\"\n",
         INI_PARSE_DEFAULT, 1, 1, 80, 0, "[s]\nk=a\nq=b q34\n"},
        // Without uniqueNames, equal names keep their order through the sort.
        {"EqualNamesKeepTheirOrder", "[s]\nk = 1\nK = 2\nk = 3\n k = 4\n[S]\nj = 5\n[s]\ni = 6\n", INI_PARSE_DEFAULT, 1,
         0, 80, 0, "[s]\nk=1\nK=2\nk=3\nk=4\n[S]\nj=5\n[s]\ni=6\n"},
    };
}

// Every item of the document is found by a lookup of its own key, and every
// section by its name.
void expectFoundByOwnNames(IniFile *file) {
    for (int s = 1; s <= iniSectionCount(file); ++s) {
        IniSection *section = nullptr;
        iniListGet(file->sections, s, &section);
        ASSERT_NE(iniFindSection(file, section->name), nullptr) << section->name;
        for (int i = 1; i <= iniListCount(section->items); ++i) {
            IniItem *item = nullptr;
            iniListGet(section->items, i, &item);
            const IniItem *found = iniFindItem(section, file->caseSensitive, item->key);
            ASSERT_NE(found, nullptr) << item->key;
            EXPECT_EQ(iniCompareText(found->key, item->key), 0) << item->key;
        }
    }
}

class Reload : public testing::TestWithParam<Reloaded> {};

TEST_P(Reload, GivesTheSameDocument) {
    const Reloaded &c = GetParam();
    qxtest::TempDir dir;
    const auto load = [&](const std::string &path) {
        Document file = qxtest::newDocument();
        file->parseFlags = c.parseFlags;
        file->sorted = c.sorted;
        file->uniqueNames = c.uniqueNames;
        file->maxLineLength = c.maxLineLength;
        file->splitChar = c.splitChar;
        EXPECT_EQ(iniLoadFile(file.get(), path.c_str()), 0) << qxtest::readFile(path);
        return file;
    };
    qxtest::writeFile(dir.file("in.ini"), c.text);
    Document first = load(dir.file("in.ini"));
    EXPECT_EQ(dumpDocument(first.get(), LineNumbers::hidden), c.loaded);
    expectFoundByOwnNames(first.get());
    ASSERT_EQ(iniSaveFile(first.get(), dir.file("saved.ini").c_str()), 0);
    Document second = load(dir.file("saved.ini"));
    EXPECT_EQ(dumpDocument(second.get(), LineNumbers::hidden), c.loaded) << qxtest::readFile(dir.file("saved.ini"));
    expectFoundByOwnNames(second.get());
}

INSTANTIATE_TEST_SUITE_P(Table, Reload, testing::ValuesIn(reloadedCases()), qxtest::CaseName());

}  // namespace
