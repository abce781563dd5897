// Continuation lines: which keys count, what a run is, and how a run is
// joined, read from real files; plus the operations' own edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>

#include "qxini/ini.h"
#include "qxtest/documents.h"
#include "qxtest/fixtures.h"
#include "qxtest/case_name.h"

namespace {

using qxtest::Document;
using qxtest::dumpDocument;

// Tests how numbered "Line" keys are joined into one item. A table of file bodies is loaded
// through the normal reader and compared as dumped text, with sorting off so that positions show.
// Further tests cover joining together with sorting, direct calls of the run operations on
// hand-built sections, and a merge in which each allocation fails in turn.
struct JoinCase {
    std::string name;
    std::string body;      // the lines after "[s]"
    std::string expected;  // items, in list order (the document is not sorted)
    int uniqueNames = 1;
};

std::vector<JoinCase> joinCases() {
    // A base key of 300 characters has to match across both parts and come back uncut.
    const std::string longBase(300, 'B');
    return {
        {"ThreeParts", "Desc Line0001 = abc\nDesc Line0002 = def\nDesc Line0003 = gh\n", "Desc=abcdefgh@2\n"},
        {"QuotedParts", "Desc Line0001 = \"ab \"\nDesc Line0002 = \" cd\"\n", "Desc=ab  cd@2 q34\n"},
        {"UnquotedPartsLoseSpaces", "Desc Line0001 = ab \nDesc Line0002 =  cd\n", "Desc=abcd@2\n"},
        // A run begun without quotes reads as the line it stands for.
        {"QuotedLaterPartsOfAnUnquotedRun", "Desc Line1 = x\nDesc Line2 = \" \"\nE Line1 = \"\nE Line2 = \"a\"\"\n",
         "Desc=x@2\nE=a@4 q34\n"},
        {"SinglePart", "Desc Line0001 = x\n", "Desc=x@2\n"},
        {"LaterPartAlone", "Desc Line0002 = x\n", "Desc Line0002=x@2\n"},
        {"InterruptedRun", "Desc Line0001 = a\nOther = o\nDesc Line0002 = b\n",
         "Desc=a@2\nOther=o@3\nDesc Line0002=b@4\n"},
        {"BaseKeysOfLaterPartsIgnored", "Desc Line0001 = a\nNote Line0002 = b\n", "Desc=ab@2\n"},
        {"TwoRuns", "Desc Line0001 = a\nDesc Line0002 = b\nName Line0001 = c\nName Line0002 = d\n",
         "Desc=ab@2\nName=cd@4\n"},
        {"PartOneStartsANewRun", "A Line1 = x\nA Line2 = y\nA Line1 = z\n", "A=xy@2\nA=z@4\n", 0},
        {"PartsInAnyOrder", "D Line1 = a\nD Line5 = e\nD Line3 = c\nD Line0 = z\n", "D=aecz@2\n"},
        {"LeadingZeros", "D Line1 = a\nD Line002 = b\nD Line00000000000000000003 = c\n", "D=abc@2\n"},
        {"OrdinaryKeys",
         "Desc Line = 1\nDesc Line0x1 = 2\nDesc Line12a = 3\nLine1 = 4\nD Line1 Linex = 5\nD Line 1 = 6\n",
         "Desc Line=1@2\nDesc Line0x1=2@3\nDesc Line12a=3@4\nLine1=4@5\nD Line1 Linex=5@6\nD Line 1=6@7\n"},
        // What the writer makes of a key that itself contains " Line".
        {"TheLastMarkerCounts",
         "Command Line Line0001 = a\nCommand Line Line0002 = b\nD Linex Line1 = c\nE Line1 Line1 = d\n",
         "Command Line=ab@2\nD Linex=c@4\nE Line1=d@5\n"},
        {"LaterPartAloneWithMarkerInBase", "D Line1 Line2 = a\nD Line1 = b\nE Line3 = c\n",
         "D Line1 Line2=a@2\nD=bc@3\n"},
        {"BaseKeyTrimmed", "Enabled  Line1 = a\nEnabled\t Line2 = b\n", "Enabled=ab@2\n"},
        {"PartNumberTooLarge", "D Line1 = a\nD Line99999999999 = b\nD Line2 = c\n",
         "D=a@2\nD Line99999999999=b@3\nD Line2=c@4\n"},
        {"LargestPartNumber", "D Line1 = a\nD Line2147483647 = b\nD Line2147483648 = c\n",
         "D=ab@2\nD Line2147483648=c@4\n"},
        // With uniqueNames a joined key merges like a repeated key line: the
        // earlier position stays, the later text gives value, line and quote.
        {"BaseKeyAlreadyPresent", "Desc = \"old\"\nDesc Line1 = new\nz = 1\n", "Desc=new@3\nz=1@4\n"},
        {"BaseKeyPresentLater", "Desc Line1 = \"old\"\nDesc Line2 = \"er\"\nz = 1\nDESC = new\n",
         "Desc=new@5\nz=1@4\n"},
        {"TwoRunsOfOneKey", "D Line1 = a\nD Line2 = b\nz = 1\nd Line1 = c\n", "D=c@5\nz=1@4\n"},
        {"RepeatedLaterPartAlone", "D Line2 = a\nz = 1\nD Line2 = b\n", "D Line2=b@4\nz=1@3\n"},
        {"BaseKeyAlreadyPresentWithoutUniqueNames", "Desc = old\nDesc Line1 = new\n", "Desc=old@2\nDesc=new@3\n", 0},
        {"LongBaseKeyKeptWhole", longBase + " Line1 = a\n" + longBase + " Line2 = b\n", longBase + "=ab@2\n"},
        {"NoContinuations", "a = 1\nb = 2\n", "a=1@2\nb=2@3\n"},
    };
}

class Join : public ::testing::TestWithParam<JoinCase> {};

// Loads the case from a real file, so reading, joining and the merging of equal keys are checked
// together through one dump of the whole document.
TEST_P(Join, ReadsBackAsOneItem) {
    const JoinCase &c = GetParam();
    qxtest::TempDir dir;
    std::string path = dir.file("c.ini");
    qxtest::writeFile(path, "[s]\n" + c.body);
    Document file(iniCreate());
    // A new document sorts its sections and items on load. Both settings have to be changed before
    // the load, and without sorting the dump shows where a joined item ends up in the file's
    // order.
    file->sorted = 0;
    file->uniqueNames = c.uniqueNames;
    ASSERT_EQ(iniLoadFile(file.get(), path.c_str()), 0);
    EXPECT_EQ(dumpDocument(file.get()), "[s]@1\n" + c.expected);
}

INSTANTIATE_TEST_SUITE_P(Files, Join, ::testing::ValuesIn(joinCases()), qxtest::CaseName());

// Keeps the default sorting, unlike the table above. The parts are written under Z before A, and
// section b before a, so the expected order can only come from sorting, while the joined values
// show that every run was found in file order.
TEST(Continuation, JoinsInEverySectionBeforeSorting) {
    qxtest::TempDir dir;
    std::string path = dir.file("c.ini");
    qxtest::writeFile(path, "[b]\nZ Line1 = 1\nZ Line2 = 2\nA = a\n[a]\nM Line0001 = x\nM Line0002 = y\n");
    Document file(iniCreate());
    ASSERT_EQ(iniLoadFile(file.get(), path.c_str()), 0);
    EXPECT_EQ(dumpDocument(file.get()), "[a]@5\nM=xy@6\n[b]@1\nA=a@4\nZ=12@2\n");
    // The joined key is found by the sorted lookup.
    IniItem *joined = iniFindItem(iniFindSection(file.get(), "b"), 0, "z");
    ASSERT_NE(joined, nullptr);
    EXPECT_STREQ(joined->value, "12");
}

// Calls the run operations directly on a section built by hand, to pin down their return codes,
// their 1-based positions and what they leave untouched.
TEST(Continuation, OperationsOnUnusualArguments) {
    EXPECT_EQ(iniMergeContinuations(nullptr), INI_ERR_NOMEM);
    Document file(iniCreate());
    // A document without sections has nothing to join, which counts as success.
    EXPECT_EQ(iniMergeContinuations(file.get()), 0);

    IniSection *section = iniSectionCreate("s", 0);
    ASSERT_NE(section, nullptr);
    ASSERT_EQ(iniListInsert(file->sections, &section, 0), 1);
    for (const char *key : {"a", "K Line1", "K Line2"}) {
        IniItem *item = iniItemCreate(key, "v", 0);
        ASSERT_EQ(iniListInsert(section->items, &item, 0), 1);
    }
    // The value -7 is no valid position, so finding it unchanged after a failed search proves that
    // the outputs were not written.
    int start = -7;
    int end = -7;
    // Position 4 lies past the three items.
    EXPECT_EQ(iniFindContinuationRun(section, 4, &start, &end), 0);
    // Position 3 holds "K Line2", and a later part cannot begin a run.
    EXPECT_EQ(iniFindContinuationRun(section, 3, &start, &end), 0);
    EXPECT_EQ(start, -7);
    // The search may start before a run: from position 1 it passes over "a" and reports the run at
    // 2 to 3, both ends included.
    EXPECT_EQ(iniFindContinuationRun(section, 1, &start, &end), 1);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 3);
    EXPECT_EQ(iniFindContinuationRun(nullptr, 1, &start, &end), 0);

    // A range outside the list changes nothing.
    EXPECT_EQ(iniJoinContinuationRun(section, 0, 2), INI_ERR_INVALID);
    // Here the start lies after the end; in the next call the end, 4, lies past the last item.
    EXPECT_EQ(iniJoinContinuationRun(section, 3, 2), INI_ERR_INVALID);
    EXPECT_EQ(iniJoinContinuationRun(section, 2, 4), INI_ERR_INVALID);
    EXPECT_EQ(iniJoinContinuationRun(nullptr, 1, 1), INI_ERR_INVALID);
    EXPECT_EQ(iniListCount(section->items), 3);

    EXPECT_EQ(iniMergeContinuations(file.get()), 0);
    // Sections and items made in code carry line -1. The two "v" parts give "vv", and "a" stays as
    // it was.
    EXPECT_EQ(dumpDocument(file.get()), "[s]@-1\na=v@-1\nK=vv@-1\n");
}

// Repeats one merge with the first allocation failing, then the second, and so on until a merge
// runs through. After each failure the document must be in one of the known states and hold no
// leaked block.
TEST(OutOfMemory, JoinLeavesTheRunAsItWas) {
    Document file(iniCreate());
    IniSection *section = iniSectionCreate("s", 0);
    ASSERT_EQ(iniListInsert(file->sections, &section, 0), 1);
    for (const char *key : {"A Line1", "A Line2", "B Line1", "B Line2", "C Line1", "C Line2"}) {
        // key + 2 skips the letter and the space, so "A Line1" gets the value "Line1" and a joined
        // A reads "Line1Line2", which shows both parts and their order.
        IniItem *item = iniItemCreate(key, key + 2, 0);
        ASSERT_EQ(iniListInsert(section->items, &item, 0), 1);
    }
    // Failing any allocation of the merge leaves the runs before it joined,
    // the run in progress and the later ones as read; with uniqueNames the
    // joined keys are then compared with the section's other keys, which
    // needs memory too and may fail with every run joined.
    const std::string joined = "[s]@-1\nA=Line1Line2@-1\nB=Line1Line2@-1\nC=Line1Line2@-1\n";
    // The index is the number of runs already joined: states[0] is the untouched section and
    // states[3] has all three joined.
    const std::string states[] = {
        "[s]@-1\nA Line1=Line1@-1\nA Line2=Line2@-1\nB Line1=Line1@-1\nB Line2=Line2@-1\n"
        "C Line1=Line1@-1\nC Line2=Line2@-1\n",
        "[s]@-1\nA=Line1Line2@-1\nB Line1=Line1@-1\nB Line2=Line2@-1\nC Line1=Line1@-1\n"
        "C Line2=Line2@-1\n",
        "[s]@-1\nA=Line1Line2@-1\nB=Line1Line2@-1\nC Line1=Line1@-1\nC Line2=Line2@-1\n",
        joined,
    };
    std::set<std::string> seen;
    for (int64_t n = 1;; ++n) {
        // A merge changes its document, so each round needs a new copy. It is built before the
        // failing allocator is installed, so n counts only allocations from the merge onwards.
        Document copy(iniCreate());
        IniSection *s = iniSectionCreate("s", 0);
        iniListInsert(copy->sections, &s, 0);
        for (int p = 1; p <= iniListCount(section->items); ++p) {
            IniItem *original = nullptr;
            iniListGet(section->items, p, &original);
            IniItem *item = iniItemCreate(original->key, original->value, 0);
            iniListInsert(s->items, &item, 0);
        }
        qxtest::FailingAllocator failing(n);
        const int result = iniMergeContinuations(copy.get());
        const std::string state = dumpDocument(copy.get());
        // The copy has to go before the count is read, since it may hold blocks handed out during
        // the merge. It would otherwise also outlive failing, which is declared later and so
        // destroyed first.
        copy.reset();
        EXPECT_EQ(failing.outstanding(), 0) << n;
        // No planned failure means that n has passed the last allocation of the merge, so this
        // round must succeed in full and ends the loop.
        if (!failing.failed()) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(state, joined);
            break;
        }
        EXPECT_EQ(result, INI_ERR_NOMEM) << n;
        EXPECT_NE(std::find(std::begin(states), std::end(states), state), std::end(states)) << n << ":\n" << state;
        seen.insert(state);
    }
    // Leaves out the last state, the fully joined one. It is erased from seen as well, because
    // reaching it with a failure depends on the comparison of keys needing memory; the other three
    // states must each have occurred.
    std::set<std::string> inEveryRun(std::begin(states), std::end(states) - 1);
    seen.erase(joined);
    EXPECT_EQ(seen, inEveryRun) << "a failure in every run";
}

}  // namespace
