// Crash and concurrency test of the safe save, with real processes: a saver
// of a document of several MB killed at random moments (SIGKILL, on Windows
// TerminateProcess) must leave the whole old or the whole new document and
// nothing that blocks the next save; two processes saving at once, in both
// temporary-name modes, must never let a reader see anything but a whole
// document. Slow by design: CTest labels it "crash" (ctest -LE crash skips it).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "qxini/ini.h"
#include "qxtest/documents.h"
#include "qxtest/fixtures.h"
#include "qxtest/process.h"
#include "tools/sample_documents.h"
#include "qxtest/case_name.h"

#ifndef QXINI_SAVE_LOOP
#error "QXINI_SAVE_LOOP names the save_loop helper executable"
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

#if defined(_WIN32)
// Each process start under wine costs a good part of a second: fewer rounds.
constexpr int killRounds = 10;
constexpr int concurrentSaves = 60;
#elif defined(__SANITIZE_ADDRESS__)
// Ten times slower under the sanitizers; the native build makes the 120 kills.
constexpr int killRounds = 10;
constexpr int concurrentSaves = 60;
#else
constexpr int killRounds = 30;  // per flag set: 120 kills in all
constexpr int concurrentSaves = 150;
#endif
// With this many rounds (and up to twice as many more, while a moment that
// matters was missed) the random kills are as good as sure to have hit each
// moment that matters; with fewer, a run could miss one by chance.
constexpr bool roundsEnoughToTell = killRounds >= 30;
constexpr int mediumSample = 200;  // about 250 kB: saves of two processes overlap

// The bytes that a save of the sample writes (the same for every flag set
// below: none of them changes the layout), and how long that save took.
struct Sample {
    std::string bytes;
    Clock::duration saveTime{};
};

Sample saveSample(char letter, int sections, uint32_t flags) {
    qxtest::TempDir dir;
    qxtest::Document file(qxsample::buildSample(letter, sections));
    const std::string path = dir.file("sample.ini");
    if (!file) return {};
    file->writeFlags = flags;
    const auto start = Clock::now();
    if (iniSaveFile(file.get(), path.c_str()) != 0) return {};
    return {qxtest::readFile(path), Clock::now() - start};
}

// The file's bytes; busy is set when it could not be opened (Windows refuses
// a file for a moment while a save replaces it).
std::string readTarget(const std::string &path, bool *busy) {
    std::ifstream in(path, std::ios::binary);
    *busy = !in;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Waits for the file to appear or the child to end; false on the latter or
// after a minute.
bool waitForFile(const std::string &path, qxtest::ChildProcess &child) {
    const auto deadline = Clock::now() + std::chrono::minutes(1);
    while (!fs::exists(path)) {
        if (child.finished() || Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::string flagsText(uint32_t flags) { return std::to_string(flags); }

class KilledSaver : public testing::TestWithParam<uint32_t> {};

TEST_P(KilledSaver, LeavesTheWholeOldOrNewDocumentAndNothingThatBlocks) {
    const uint32_t flags = GetParam();
    const Sample a = saveSample('A', qxsample::largeSample, flags);
    const Sample b = saveSample('B', qxsample::largeSample, flags);
    ASSERT_FALSE(a.bytes.empty());
    ASSERT_FALSE(b.bytes.empty());
    ASSERT_GT(a.bytes.size(), 2'000'000u) << "a document of several MB";

    qxtest::TempDir dir;
    qxtest::TempDir markers;  // the children's ready files, outside the saved folder
    const std::string target = dir.file("app.ini");
    qxtest::writeFile(target, a.bytes);
    const std::uint32_t seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // From the first byte of the first save to well into the third.
    std::int64_t window = std::chrono::duration_cast<std::chrono::microseconds>(a.saveTime * 3).count() + 1;
    int kept = 0;
    int replaced = 0;
    int leftBehind = 0;
    for (int round = 0; round < killRounds * 3; ++round) {
        if (round >= killRounds) {
            if (!roundsEnoughToTell || (kept > 0 && replaced > 0 && leftBehind > 0)) break;
            // A loaded machine saves slower (or faster) than the sample's save
            // suggested: move the window towards the moment not yet hit.
            if (replaced == 0) {
                window *= 2;
            } else {
                window = std::max<std::int64_t>(1, window / 2);
            }
        }
        const char letter = round % 2 == 0 ? 'B' : 'A';
        const std::string ready = markers.file("ready" + std::to_string(round));
        qxtest::ChildProcess saver(QXINI_SAVE_LOOP,
                                   {target, std::string(1, letter), "0", "--flags", flagsText(flags), "--sections",
                                    std::to_string(qxsample::largeSample), "--ready", ready, "--stop"});
        ASSERT_TRUE(saver.running());
        ASSERT_TRUE(waitForFile(ready, saver)) << "the saver did not start saving";
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<std::int64_t>(random()) % window));
        // With --stop the saver ends only when a save failed.
        ASSERT_FALSE(saver.finished()) << "a save after the kills before it failed (exit " << saver.wait() << ")";
        saver.kill();

        bool busy = false;
        const std::string found = readTarget(target, &busy);
        ASSERT_FALSE(busy) << "no process is saving now";
        const char now = found == a.bytes ? 'A' : found == b.bytes ? 'B' : 0;
        ASSERT_NE(now, 0) << "round " << round << ": a target of " << found.size() << " bytes is neither document";
        (now == letter ? replaced : kept) += 1;
        if (qxtest::folderEntries(dir.path()).size() > 1) ++leftBehind;
    }
    if (roundsEnoughToTell) {
        // Otherwise the kills did not land where they matter.
        EXPECT_GT(kept, 0) << "no kill came before a save's rename";
        EXPECT_GT(replaced, 0) << "no killed saver had replaced the target";
        EXPECT_GT(leftBehind, 0) << "no kill left a temporary file behind";
    }
    qxtest::Document file(qxsample::buildSample('B', qxsample::smallSample));
    ASSERT_TRUE(file);
    file->writeFlags = flags;
    ASSERT_EQ(iniSaveFile(file.get(), target.c_str()), 0);
    std::vector<std::string> left = qxtest::folderEntries(dir.path());
#ifdef _WIN32
    // A save must leave a file at the fixed name that lacks the mark of a
    // save's file alone (temp_file.cpp), and two kills leave one: between the
    // temporary file's taking the target's attributes and its rename, the
    // whole document stays; and under wine, whose creation of a file and its
    // attributes are two steps, right after the creation an empty file
    // stays. Only those may.
    if (left == std::vector<std::string>{"app.TMP", "app.ini"}) {
        const std::string stranded = qxtest::readFile(dir.file("app.TMP"));
        EXPECT_TRUE(stranded.empty() || stranded == a.bytes || stranded == b.bytes)
            << "a temporary file of " << stranded.size() << " bytes stayed, neither empty nor a whole document";
        left.erase(left.begin());
    }
#endif
    EXPECT_EQ(left, std::vector<std::string>{"app.ini"}) << "one more save leaves no temporary file";
}

INSTANTIATE_TEST_SUITE_P(Flags, KilledSaver,
                         testing::Values(INI_WRITE_DEFAULT, INI_WRITE_DEFAULT | INI_WRITE_FLUSH,
                                         INI_WRITE_SAFE | INI_WRITE_SPACED,
                                         INI_WRITE_SAFE | INI_WRITE_SPACED | INI_WRITE_FLUSH),
                         [](const auto &caseInfo) {
                             const uint32_t flags = caseInfo.param;
                             return std::string((flags & INI_WRITE_UNIQUE_TEMP) != 0 ? "Numbered" : "Fixed") +
                                    ((flags & INI_WRITE_FLUSH) != 0 ? "Flushed" : "");
                         });

struct PairCase {
    const char *name;
    uint32_t flags;
    const char *first;   // target of the process saving A
    const char *second;  // target of the process saving B
};

class TwoSavers : public testing::TestWithParam<PairCase> {};

// With the fixed name only one of the two saves at a time may hold it: the
// other fails with -5006 and tries again, so both get their saves done.
TEST_P(TwoSavers, EveryReadSeesAWholeDocument) {
    const PairCase &c = GetParam();
    const std::string a = saveSample('A', mediumSample, c.flags).bytes;
    const std::string b = saveSample('B', mediumSample, c.flags).bytes;
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    qxtest::TempDir dir;
    const std::string first = dir.file(c.first);
    const std::string second = dir.file(c.second);
    const bool shared = first == second;
    qxtest::writeFile(first, a);
    if (!shared) qxtest::writeFile(second, b);

    const std::string count = std::to_string(concurrentSaves);
    const std::vector<std::string> options = {"--flags",    flagsText(c.flags),
                                              "--sections", std::to_string(mediumSample),
                                              "--tolerate", std::to_string(INI_ERR_TEMP_BUSY)};
    std::vector<std::string> argumentsA = {first, "A", count};
    std::vector<std::string> argumentsB = {second, "B", count};
    argumentsA.insert(argumentsA.end(), options.begin(), options.end());
    argumentsB.insert(argumentsB.end(), options.begin(), options.end());
    qxtest::ChildProcess saverA(QXINI_SAVE_LOOP, argumentsA);
    qxtest::ChildProcess saverB(QXINI_SAVE_LOOP, argumentsB);
    ASSERT_TRUE(saverA.running());
    ASSERT_TRUE(saverB.running());

    int reads = 0;
    int busy = 0;
    auto check = [&](const std::string &path, bool oneOfTwo, const std::string &own) {
        bool refused = false;
        const std::string found = readTarget(path, &refused);
        ++reads;
        if (refused) return ++busy, true;
        const bool whole = found == own || (oneOfTwo && (found == a || found == b));
        EXPECT_TRUE(whole) << path << ": " << found.size() << " bytes, not a whole document of its own";
        return whole;
    };
    for (bool running = true; running;) {
        const bool doneA = saverA.finished();
        const bool doneB = saverB.finished();
        running = !(doneA && doneB);
        if (!check(first, shared, a) || (!shared && !check(second, false, b))) break;
#ifdef _WIN32
        // Windows refuses to replace a file that a reader holds open.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
#endif
    }
    EXPECT_EQ(saverA.wait(), 0) << "the saves of A succeeded, or found the name held";
    EXPECT_EQ(saverB.wait(), 0) << "the saves of B succeeded, or found the name held";
#ifndef _WIN32
    EXPECT_EQ(busy, 0) << "a rename replaces the name at once";
#endif
    EXPECT_LT(busy, reads);
    std::vector<std::string> expected = {c.first, c.second};
    if (shared) expected.pop_back();
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(qxtest::folderEntries(dir.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, TwoSavers,
    testing::Values(PairCase{"NumberedOneTarget", INI_WRITE_DEFAULT, "app.ini", "app.ini"},
                    PairCase{"FixedOneTarget", INI_WRITE_SAFE | INI_WRITE_SPACED, "app.ini", "app.ini"},
                    PairCase{"FixedSharedByTwoTargets", INI_WRITE_SAFE | INI_WRITE_SPACED, "a.ini", "a.cfg"}),
    qxtest::CaseName());

}  // namespace
