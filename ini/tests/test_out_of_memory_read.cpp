// Reading when memory runs out: every allocation of a realistic load fails in
// turn; each time the load reports -12, frees what it took, and leaves the
// document holding exactly what was added before the failure, unjoined and
// unsorted (or, when joining failed, with only the earlier runs joined).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "qxini/ini.h"
#include "qxtest/documents.h"
#include "qxtest/fixtures.h"
#include "support/chunk_source.h"

namespace {

using qxtest::Document;
using qxtest::dumpDocument;

// Out of text order, with repeated headers and keys, comments, an invalid
// line, a line long enough to grow the line buffers three times, sections of
// more than 8 items, and continuation runs in two sections.
std::string realisticFile() {
    std::string text = "; configuration\n[Server]\nPort = 80\nAddress = \"host\"\n";
    for (int i = 20; i > 0; --i) text += "Key" + std::to_string(i) + " = v" + std::to_string(i) + "\n";
    text += "[Hosts]\nList Line0001 = a,\nList Line0002 = b,\nList Line0003 = c\nbad line\n";
    text += "Long = " + std::string(1500, 'L') + "\n";
    text += "[ server ]\nport = 8080\nNote Line1 = x\nNote Line2 = y\n[Alpha]\nz = 1\ny = 2\n";
    return text;
}

// The first fill after the text is used up.
int fillAfter(const std::string &text) {
    return static_cast<int>((text.size() + INI_READ_BLOCK_SIZE - 1) / INI_READ_BLOCK_SIZE) + 1;
}

// The document after reading only the given text, with neither join nor sort
// (the source fails once the text is used up).
std::string unjoinedAfter(const std::string &text, int uniqueNames) {
    Document file(iniCreate());
    file->uniqueNames = uniqueNames;
    IniLineReader *reader = iniLineReaderCreate(nullptr);
    qxtest::ChunkSource source;
    source.data = text;
    source.attach(reader);
    source.failAtFill = fillAfter(text);
    EXPECT_EQ(iniParse(file.get(), reader), INI_ERR_READ);
    iniLineReaderDestroy(reader);
    return dumpDocument(file.get());
}

// Every state a failed load may leave: after each whole line read (lines),
// and after each run joined, short of the last but for uniqueNames (joins).
struct FailedLoadStates {
    std::set<std::string> lines;
    std::set<std::string> joins;
    bool holds(const std::string &state) const { return lines.count(state) + joins.count(state) != 0; }
};

FailedLoadStates acceptableStates(const std::string &text, int uniqueNames) {
    FailedLoadStates acceptable;
    std::set<std::string> &states = acceptable.lines;
    for (std::size_t end = 0;; ++end) {
        end = text.find('\n', end);
        states.insert(unjoinedAfter(end == std::string::npos ? "" : text.substr(0, end + 1), uniqueNames));
        if (end == std::string::npos) break;
    }
    states.insert(unjoinedAfter("", uniqueNames));

    Document file(iniCreate());
    file->uniqueNames = uniqueNames;
    IniLineReader *reader = iniLineReaderCreate(nullptr);
    qxtest::ChunkSource source;
    source.data = text;
    source.failAtFill = fillAfter(text);
    source.attach(reader);
    EXPECT_EQ(iniParse(file.get(), reader), INI_ERR_READ);
    iniLineReaderDestroy(reader);
    for (int s = 1; s <= iniSectionCount(file.get()); ++s) {
        IniSection *section = iniSectionAt(file.get(), s);
        int start = 0;
        int end = 0;
        for (int from = 1; iniFindContinuationRun(section, from, &start, &end) == 1; from = start + 1) {
            acceptable.joins.insert(dumpDocument(file.get()));
            EXPECT_EQ(iniJoinContinuationRun(section, start, end), 0);
        }
    }
    // With uniqueNames the keys of a section's joined runs are then compared
    // with its other keys, which needs memory too.
    if (uniqueNames != 0) acceptable.joins.insert(dumpDocument(file.get()));
    // The state before the first run is joined is also the state after the
    // last line, which a failure among the lines may leave.
    for (const std::string &state : acceptable.lines) acceptable.joins.erase(state);
    return acceptable;
}

class LoadWalk : public ::testing::TestWithParam<int> {};

TEST_P(LoadWalk, EveryAllocationFailsInTurn) {
    const int uniqueNames = GetParam();
    qxtest::TempDir dir;
    std::string path = dir.file("realistic.ini");
    std::string text = realisticFile();
    qxtest::writeFile(path, text);
    const FailedLoadStates states = acceptableStates(text, uniqueNames);

    std::string complete;
    {
        Document file(iniCreate());
        file->uniqueNames = uniqueNames;
        ASSERT_EQ(iniLoadFile(file.get(), path.c_str()), 0);
        complete = dumpDocument(file.get());
        ASSERT_FALSE(states.holds(complete));  // the complete document is sorted
    }

    // The document is made before the failures begin, so the walk counts the
    // load's allocations alone, however many there are.
    std::set<std::string> seen;
    for (int64_t n = 1;; ++n) {
        Document file(iniCreate());
        ASSERT_NE(file, nullptr);
        file->uniqueNames = uniqueNames;
        qxtest::FailingAllocator failing(n);
        int result = iniLoadFile(file.get(), path.c_str());
        if (!failing.failed()) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(dumpDocument(file.get()), complete);
            break;
        }
        EXPECT_EQ(result, INI_ERR_NOMEM) << "allocation " << n;
        std::string state = dumpDocument(file.get());
        EXPECT_TRUE(states.holds(state)) << "allocation " << n << ":\n" << state;
        seen.insert(state);
        EXPECT_STREQ(file->path, "") << n;
        file.reset();
        EXPECT_EQ(failing.outstanding(), 0) << "allocation " << n;
    }
    // Failures were met at the start, partway through the lines and while
    // joining, not only at one place.
    const std::string before = unjoinedAfter("", uniqueNames);
    const std::string allLines = unjoinedAfter(text, uniqueNames);
    EXPECT_EQ(seen.count(before), 1u) << "a failure before the first line";
    EXPECT_EQ(seen.count(allLines), 1u) << "a failure after the last line";
    const auto midway = [&](const std::string &state) {
        return states.lines.count(state) != 0 && state != before && state != allLines;
    };
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), midway)) << "a failure among the lines";
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](const std::string &state) {
        return states.joins.count(state) != 0;
    })) << "a failure while joining";
}

INSTANTIATE_TEST_SUITE_P(UniqueNames, LoadWalk, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int> &caseInfo) {
                             return std::string(caseInfo.param != 0 ? "RepeatsMerged" : "RepeatsKept");
                         });

TEST(OutOfMemory, ReaderCreationFailsWholeAtEveryAllocation) {
    for (int64_t n = 1;; ++n) {
        qxtest::FailingAllocator failing(n);
        IniLineReader *reader = iniLineReaderCreate(nullptr);
        if (!failing.failed()) {
            ASSERT_NE(reader, nullptr);
            iniLineReaderDestroy(reader);
            EXPECT_GT(n, 1) << "creation failed at least once";
            EXPECT_EQ(failing.outstanding(), 0);
            break;
        }
        EXPECT_EQ(reader, nullptr) << "allocation " << n;
        EXPECT_EQ(failing.outstanding(), 0) << "allocation " << n;
    }
}

TEST(OutOfMemory, NoReaderLeavesTheDocumentUntouched) {
    qxtest::TempDir dir;
    std::string path = dir.file("a.ini");
    qxtest::writeFile(path, "[Old]\nk=v\n");
    Document file(iniCreate());
    ASSERT_EQ(iniLoadFile(file.get(), path.c_str()), 0);
    std::string before = dumpDocument(file.get());
    qxtest::writeFile(path, "[New]\n");
    {
        qxtest::FailingAllocator failing(1);
        EXPECT_EQ(iniLoadFile(file.get(), path.c_str()), INI_ERR_NOMEM);
        EXPECT_EQ(failing.outstanding(), 0);
    }
    EXPECT_EQ(dumpDocument(file.get()), before);
    EXPECT_EQ(file->path, path);
}

}  // namespace
