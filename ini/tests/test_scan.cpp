// iniScanFile: the account a load gives of each line, join and merge, and
// that the document it loads is the one iniLoadFile loads.
#include <gtest/gtest.h>

#include <string>

#include "qxini/ini.h"
#include "qxtest/documents.h"
#include "qxtest/fixtures.h"
#include "qxtest/case_name.h"

namespace {

using qxtest::Document;
using qxtest::dumpDocument;

// A null name shows as "-", which keeps it apart from an empty one in the transcript and avoids
// building a std::string from a null pointer.
std::string orNone(const char *text) { return text != nullptr ? text : "-"; }

// One line per event: what, line, earlier line, kind, ignored, section, key,
// earlier key and, for a line, its text.
void note(void *context, const IniScanEvent *event) {
    // The context is the string the test passes as the last argument of iniScanFile; lines are
    // appended in the order the events arrive.
    auto *out = static_cast<std::string *>(context);
    // The event's what value indexes this table directly, so the order must match the INI_SCAN_
    // values, and a new sort of event needs an entry here first.
    static const char *const what[] = {"?", "line", "join", "merge"};
    *out += std::string(what[event->what]) + " " + std::to_string(event->line) + " " +
            std::to_string(event->earlierLine) + " k" + std::to_string(event->kind) + " i" +
            std::to_string(event->ignored) + " " + orNone(event->section) + " " + orNone(event->key) + " " +
            orNone(event->earlierKey);
    // The text is taken by its length, not up to a terminator. The bars make blanks visible, as in
    // "|  |", and show that a CR before the LF is not part of the line.
    if (event->what == INI_SCAN_LINE) *out += " |" + std::string(event->text, event->length) + "|";
    *out += "\n";
}

struct ScanCase {
    std::string name;
    std::string text;
    std::uint32_t parseFlags;
    // The exact transcript, so a missing, extra or reordered event fails the case. In these cases
    // k1 is a header, k2 a key with a value, k4 a key with an empty one, and k3 a blank or
    // unrecognized line.
    std::string events;
};

class Scan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(Scan, TellsWhatTheLoadDid) {
    const ScanCase &c = GetParam();
    qxtest::TempDir dir;
    const std::string path = dir.file("s.ini");
    qxtest::writeFile(path, c.text);
    Document scanned(iniCreate());
    Document loaded(iniCreate());
    // Both documents need the same options, or the comparison of the dumps below would measure the
    // options instead of the two functions.
    scanned->parseFlags = loaded->parseFlags = c.parseFlags;
    std::string events;
    ASSERT_EQ(iniScanFile(scanned.get(), path.c_str(), note, &events), INI_OK);
    EXPECT_EQ(events, c.events);
    ASSERT_EQ(iniLoadFile(loaded.get(), path.c_str()), INI_OK);
    EXPECT_EQ(dumpDocument(scanned.get()), dumpDocument(loaded.get()));
}

// With colon keys, hash comments and empty values left off, "y =" is ignored in Kinds, while
// Options turns them on and takes it.
const std::uint32_t plain = INI_PARSE_DOUBLE_QUOTES;

INSTANTIATE_TEST_SUITE_P(Files, Scan,
                         ::testing::Values(
                             // Kinds, and what the document does not take; blank lines are not ignored.
                             ScanCase{"Kinds", "orphan = 1\n; note\n[a]\nx = 1\ny =\n\n  \njust text\n[broken\n", plain,
                                      "line 1 0 k2 i2 - orphan - |orphan = 1|\n"
                                      "line 2 0 k0 i0 - - - |; note|\n"
                                      "line 3 0 k1 i0 a - - |[a]|\n"
                                      "line 4 0 k2 i0 a x - |x = 1|\n"
                                      "line 5 0 k4 i1 - y - |y =|\n"
                                      "line 6 0 k3 i0 - - - ||\n"
                                      "line 7 0 k3 i0 - - - |  |\n"
                                      "line 8 0 k3 i1 - - - |just text|\n"
                                      "line 9 0 k3 i1 - - - |[broken|\n"},
                             // A repeated header and key name the line they merge with, and keep
                             // their own spelling of the key.
                             ScanCase{"Repeats", "[A]\nK = 1\n[a]\nk = 2\nk = 3\r\n", plain,
                                      "line 1 0 k1 i0 A - - |[A]|\n"
                                      "line 2 0 k2 i0 A K - |K = 1|\n"
                                      "line 3 1 k1 i0 A - - |[a]|\n"
                                      "line 4 2 k2 i0 A k - |k = 2|\n"
                                      "line 5 4 k2 i0 A k - |k = 3|\n"},
                             // Parts join into the run's part 1, which takes the base key; a key
                             // that joining made equal gives way to the later one.
                             ScanCase{"JoinsAndMerges", "[s]\nD = z\nD Line0001 = a\nX Line0002 = b\n", plain,
                                      "line 1 0 k1 i0 s - - |[s]|\n"
                                      "line 2 0 k2 i0 s D - |D = z|\n"
                                      "line 3 0 k2 i0 s D Line0001 - |D Line0001 = a|\n"
                                      "line 4 0 k2 i0 s X Line0002 - |X Line0002 = b|\n"
                                      "join 4 3 k0 i0 s X Line0002 D\n"
                                      "merge 3 2 k0 i0 s D D\n"},
                             // With the options the lines are taken otherwise.
                             ScanCase{"Options", "k: 1\n# hash\ny =\n",
                                      INI_PARSE_COLON | INI_PARSE_HASH_COMMENTS | INI_PARSE_EMPTY_VALUES,
                                      "line 1 0 k2 i0 (null) k - |k: 1|\n"
                                      "line 2 0 k0 i0 - - - |# hash|\n"
                                      "line 3 0 k4 i0 (null) y - |y =|\n"}),
                         qxtest::CaseName());

TEST(Scan, RefusesWhatTheLoadRefusesAndNeedsAFunction) {
    qxtest::TempDir dir;
    Document file(iniCreate());
    std::string events;
    EXPECT_EQ(iniScanFile(file.get(), dir.file("absent.ini").c_str(), note, &events), INI_ERR_INVALID);
    const std::string wide = dir.file("wide.ini");
    // The explicit length keeps the zero bytes, where the literal alone would end at the first:
    // two bytes of UTF-16 byte order mark and three two-byte characters make 8.
    qxtest::writeFile(wide, std::string("\xFF\xFE[\0a\0]\0", 8));
    EXPECT_EQ(iniScanFile(file.get(), wide.c_str(), note, &events), INI_ERR_BOM);
    // Still empty after both refusals: neither the absent file nor the wide one led to a single
    // event.
    EXPECT_EQ(events, "");
    // The same file gave INI_ERR_BOM above, so a null function is reported ahead of what the file
    // holds.
    EXPECT_EQ(iniScanFile(file.get(), wide.c_str(), nullptr, nullptr), INI_ERR_INVALID);
    EXPECT_EQ(iniScanFile(nullptr, wide.c_str(), note, &events), INI_ERR_INVALID);
}

// A part is a non-empty base, one or more spaces, "Line" in exactly this case, and digits that fit
// an int32_t. The base length leaves out the spaces, so "Desc  Line0001" gives 4, and the last
// "Line" counts, so "Command Line Line7" gives 12.
TEST(Scan, ContinuationPartIsTheReadersRule) {
    struct Case {
        const char *key;
        int isPart;
        int32_t part;
        std::size_t baseLength;
    } const cases[] = {
        {"Desc Line0002", 1, 2, 4},
        {"Desc  Line0001", 1, 1, 4},
        {"Command Line Line7", 1, 7, 12},
        {"Desc Line0000", 1, 0, 4},
        {"Desc\tLine0001", 0, 0, 0},
        {"Desc line0001", 0, 0, 0},
        {"Desc Line", 0, 0, 0},
        {" Line0001", 0, 0, 0},
        {"Desc Line99999999999", 0, 0, 0},
        {"Desc Line2147483647", 1, INT32_MAX, 4},
    };
    for (const Case &c : cases) {
        // Neither start value is expected by a row, so an output the function leaves unwritten
        // cannot pass by chance.
        int32_t part = -1;
        std::size_t baseLength = 99;
        EXPECT_EQ(iniContinuationPart(c.key, &part, &baseLength), c.isPart) << c.key;
        // The outputs are compared for accepted keys only; the zeros in the refused rows are
        // fillers and promise nothing about what a refusal writes.
        if (c.isPart == 1) {
            EXPECT_EQ(part, c.part) << c.key;
            EXPECT_EQ(baseLength, c.baseLength) << c.key;
        }
    }
    // A null key is simply no part, and null outputs are tolerated with it.
    EXPECT_EQ(iniContinuationPart(nullptr, nullptr, nullptr), 0);
}

}  // namespace
