// The line-by-line check that a text reads as a document: for each pair of a
// document (read from one text) and another text, it may say yes only where
// reading that text gives the same document, and it must say yes for the
// texts a layout save writes; where the reading merges, joins or reorders
// what the document holds, it leaves the answer to the whole read.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "layout/layout.h"
#include "qxini/ini.h"
#include "qxtest/documents.h"

namespace {

using qxini::layout::Document;

struct Case {
    const char *name;
    std::string document;  // read into the document the text is checked against
    std::string text;
    int told;  // what the line-by-line check answers
    uint32_t parseFlags = INI_PARSE_DEFAULT;
    int caseSensitive = 0;
};

Document read(const IniFile *options, const std::string &text) {
    Document out;
    EXPECT_EQ(qxini::layout::readText(options, text, out), 0) << text;
    return out;
}

// What the check answers, after making sure that a yes is the truth.
int told(const IniFile *want, const std::string &text) {
    const int answer = qxini::layout::readsAsWithoutDocument(want, text);
    if (answer == 1) {
        const Document got = read(want, text);
        EXPECT_TRUE(got && qxini::layout::sameDocument(want, got.get()))
            << "said to read as the document, but does not:\n"
            << text;
    }
    return answer;
}

int told(const Case &c) {
    qxtest::Document options = qxtest::newDocument();
    options->parseFlags = c.parseFlags;
    options->caseSensitive = c.caseSensitive;
    const Document want = read(options.get(), c.document);
    return want ? told(want.get(), c.text) : -1;
}

const std::string site = "; kept by hand\n[Site]\nPort = 80\nName = one\n\n[Other]\nA = 1\n";

TEST(ReadsAsWithoutDocument, TellsOnlyWhatTheReadingGives) {
    const Case cases[] = {
        {"SameText", site, site, 1},
        {"CommentsBlanksAndTheMark", site, "\xEF\xBB\xBF# x\n\n[Site]\n\nName = one\n; c\nPort = 80\n[Other]\nA = 1",
         1},
        {"KeysAndSectionsInAnotherOrder", site, "[Other]\nA = 1\n[Site]\nName = one\nPort = 80\n", 1},
        {"NamesInOtherLetterCase", site, "[SITE]\nport = 80\nNAME = one\n[other]\na = 1\n", 1},
        {"AnEmptySection", "[A]\n[B]\nk = v\n", "[A]\n\n[B]\nk = v\n", 1},
        {"KeysBeforeAnyHeaderMakeNoRecord", site, "Stray = 1\n" + site, 1},
        {"QuotesTheReadingStrips", "[S]\nk = \"a b\"\n", "[S]\nk = \"a b\"\n", 1, INI_PARSE_DOUBLE_QUOTES},
        {"EmptyValues", "[S]\nk =\n", "[S]\nk=\n", 1, INI_PARSE_EMPTY_VALUES},
        {"EmptyValuesTheReadingSkips", "[S]\n", "[S]\nk =\n", 1},
        {"ALineTheReadingIgnores", "[S]\nk = v\n", "[S]\nk = v\nnot a line of any kind\n", 1},
        {"NamesByteForByte", "[S]\nKey = 1\nkey = 2\n", "[S]\nkey = 2\nKey = 1\n", 1, INI_PARSE_DEFAULT, 1},

        {"AnotherValue", site, "[Site]\nPort = 81\nName = one\n[Other]\nA = 1\n", 0},
        {"AQuoteTheReadingKeeps", "[S]\nk = \"a\"\n", "[S]\nk = a\n", 0, 0},
        {"AKeyMissing", site, "[Site]\nPort = 80\n[Other]\nA = 1\n", 0},
        {"AKeyMore", site, site + "B = 2\n", 0},
        {"ASectionMissing", site, "[Site]\nPort = 80\nName = one\n", 0},
        {"ASectionMore", site, site + "[Third]\n", 0},
        {"ANameInAnotherCaseWhereCaseCounts", "[S]\nKey = 1\n", "[S]\nKEY = 1\n", 0, INI_PARSE_DEFAULT, 1},
        // The reading gives the document, but merges or joins on the way:
        // for the whole read to tell.
        {"ARepeatedKey", "[S]\nk = 2\n", "[S]\nk = 1\nk = 2\n", 0},
        {"ARepeatedHeader", "[S]\na = 1\nb = 2\n", "[S]\na = 1\n[S]\nb = 2\n", 0},
        {"ARepeatedHeaderAfterItsKeys", "[S]\na = 1\n", "[S]\na = 1\n[S]\n", 0},
        {"ContinuationParts", "[S]\nDesc = abcd\n", "[S]\nDesc Line0001 = ab\nDesc Line0002 = cd\n", 0},
        {"ColonMode", "a: 1\n", "a: 1\n", 0, INI_PARSE_COLON},
    };
    for (const Case &c : cases) EXPECT_EQ(told(c), c.told) << c.name;
}

// Long lists: 40 sections of 40 keys, in the document's order and shuffled.
TEST(ReadsAsWithoutDocument, FindsEveryRecordOfLongListsInAnyOrder) {
    std::string sorted;
    std::string shuffled;
    for (int s = 0; s < 40; ++s) {
        const int t = (s * 23) % 40;
        sorted += "[Section" + std::to_string(100 + s) + "]\n";
        shuffled += "[SECTION" + std::to_string(100 + t) + "]\n";
        for (int i = 0; i < 40; ++i) {
            sorted += "Key" + std::to_string(100 + i) + " = " + std::to_string(s * i) + "\n";
            const int j = (i * 17) % 40;
            shuffled += "KEY" + std::to_string(100 + j) + " = " + std::to_string(t * j) + "\n";
        }
    }
    EXPECT_EQ(told({"Sorted", sorted, sorted, 1}), 1);
    EXPECT_EQ(told({"Shuffled", sorted, shuffled, 1}), 1);
    for (const auto &[from, to] : {std::pair{"KEY117", "KEY11 "}, std::pair{"[SECTION117]", "[SECTION11 ]"}}) {
        std::string misspelt = shuffled;
        misspelt.replace(misspelt.find(from), std::string(from).size(), to);
        EXPECT_EQ(told({"Misspelt", sorted, misspelt, 0}), 0) << to;
    }
}

// A caller may put a list out of order through the list calls; the reading
// sorts, so the text cannot read as such a document.
TEST(ReadsAsWithoutDocument, LeavesADocumentOutOfOrderToTheWholeRead) {
    qxtest::Document options = qxtest::newDocument();
    Document want = read(options.get(), "[S]\na = 1\nb = 2\n");
    ASSERT_TRUE(want);
    IniSection *section = iniFindSection(want.get(), "S");
    ASSERT_NE(section, nullptr);
    iniListSort(section->items, [](const void *a, const void *b) { return -iniCompareRecords(a, b); });
    EXPECT_EQ(told(want.get(), "[S]\nb = 2\na = 1\n"), 0);
    EXPECT_EQ(told(want.get(), "[S]\na = 1\nb = 2\n"), 0);
}

}  // namespace
