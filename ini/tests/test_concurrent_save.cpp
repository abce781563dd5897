// Saves from several processes and threads: two processes saving into one
// directory at once never collide on a temporary name, a saver killed at any
// moment leaves a target that is one whole document, and two threads saving
// through one fixed temporary name never rename each other's file. A reader
// checks the target all along.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "qxini/ini.h"
#include "qxtest/documents.h"
#include "qxtest/fixtures.h"
#include "qxtest/process.h"
#include "tools/sample_documents.h"

#ifndef QXINI_SAVE_LOOP
#error "QXINI_SAVE_LOOP names the save_loop helper executable"
#endif

namespace {

// The bytes of the sample document of the letter, as a save writes them.
std::string sampleBytes(char letter) {
    qxtest::TempDir dir;
    qxtest::Document file(qxsample::buildSample(letter));
    const std::string path = dir.file("sample.ini");
    if (!file || iniSaveFile(file.get(), path.c_str()) != 0) return "";
    return qxtest::readFile(path);
}

// Checks the target: it must be one of the two documents, whole. While
// another process replaces it, Windows may refuse to open it for a moment
// (wine even lets the name vanish briefly); such a check counts as busy.
class TargetWatch {
public:
    explicit TargetWatch(std::string target) : target_(std::move(target)), a_(sampleBytes('A')), b_(sampleBytes('B')) {}

    // Whether both documents could be built; else an empty target would pass for one.
    bool ready() const { return !a_.empty() && !b_.empty(); }
    const std::string &a() const { return a_; }
    int checks() const { return checks_; }
    int busy() const { return busy_; }

    // The letter of the document found; '?' when busy; 0 after a failed expectation.
    char check(bool load) {
        ++checks_;
        std::ifstream in(target_, std::ios::binary);
        if (!in) return ++busy_, '?';
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        const char letter = bytes == a_ ? 'A' : bytes == b_ ? 'B' : 0;
        EXPECT_NE(letter, 0) << "target of " << bytes.size() << " bytes is neither document";
        if (load && letter != 0) {
            qxtest::Document file = qxtest::newDocument();
            const int result = iniLoadFile(file.get(), target_.c_str());
            if (result == INI_ERR_INVALID || result == INI_ERR_OPEN_READ) return ++busy_, '?';
            EXPECT_EQ(result, 0);
            EXPECT_EQ(iniSectionCount(file.get()), 20);
        }
        return letter;
    }

    // On POSIX a rename replaces the name atomically, so no check may be busy.
    void expectFewBusy() const {
#ifdef _WIN32
        EXPECT_LT(busy_, checks_);
#else
        EXPECT_EQ(busy_, 0);
#endif
    }

private:
    std::string target_;
    std::string a_;
    std::string b_;
    int checks_ = 0;
    int busy_ = 0;
};

bool onlyTargetAndTemporaryFiles(const qxtest::TempDir &dir) {
    for (const std::string &name : qxtest::folderEntries(dir.path()))
        if (name != "shared.ini" &&
            !(name.rfind("ini$$", 0) == 0 && name.size() > 9 && name.substr(name.size() - 4) == ".TMP"))
            return false;
    return true;
}

TEST(ConcurrentSave, TwoProcessesNeverShareATemporaryFile) {
    qxtest::TempDir dir;
    const std::string target = dir.file("shared.ini");
    TargetWatch watch(target);
    ASSERT_TRUE(watch.ready());
    qxtest::writeFile(target, watch.a());
    qxtest::ChildProcess first(QXINI_SAVE_LOOP, {target, "A", "200"});
    qxtest::ChildProcess second(QXINI_SAVE_LOOP, {target, "B", "200"});
    ASSERT_TRUE(first.running());
    ASSERT_TRUE(second.running());
    for (;;) {
        const bool firstDone = first.finished();
        const bool secondDone = second.finished();
        if (firstDone && secondDone) break;
        if (watch.check(watch.checks() % 20 == 0) == 0) break;
#ifdef _WIN32
        // Windows refuses to replace a file that a reader holds open; a reader
        // that never lets go would make the savers' renames time out.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
#endif
    }
    watch.expectFewBusy();
    EXPECT_EQ(first.wait(), 0) << "every save of the first process succeeded";
    EXPECT_EQ(second.wait(), 0) << "every save of the second process succeeded";
    EXPECT_NE(watch.check(true), '?');
    EXPECT_EQ(qxtest::folderEntries(dir.path()), std::vector<std::string>{"shared.ini"});
}

TEST(ConcurrentSave, KilledSaverLeavesAWholeDocument) {
#ifdef _WIN32
    const int rounds = 4;
    const int minDelay = 300, maxDelay = 1500;  // process start under wine takes a while
#else
    const int rounds = 25;
    const int minDelay = 5, maxDelay = 60;
#endif
    qxtest::TempDir dir;
    const std::string target = dir.file("shared.ini");
    TargetWatch watch(target);
    ASSERT_TRUE(watch.ready());
    qxtest::writeFile(target, watch.a());
    std::mt19937 random(12345);
    int changedByKilled = 0;
    for (int round = 0; round < rounds; ++round) {
        const char letter = round % 2 == 0 ? 'B' : 'A';
        {
            qxtest::ChildProcess saver(QXINI_SAVE_LOOP, {target, std::string(1, letter), "0"});
            ASSERT_TRUE(saver.running());
            const int delay = minDelay + static_cast<int>(random() % static_cast<unsigned>(maxDelay - minDelay));
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            saver.kill();
        }
        const char found = watch.check(true);
        EXPECT_NE(found, '?') << "no process is saving now";
        if (found == 0 || found == '?') break;
        if (found == letter) ++changedByKilled;
    }
    EXPECT_GT(changedByKilled, 0) << "the killed savers had replaced the target";
    EXPECT_TRUE(onlyTargetAndTemporaryFiles(dir));
}

// a.ini and a.cfg share the fixed temporary name a.TMP, and two threads
// saving one target share it too. Only one save may hold it at a time: the
// other fails with -5006, and a save that succeeds has put its own document
// in its own target.
TEST(ConcurrentSave, ThreadsSharingTheFixedNameNeverSwapDocuments) {
    for (const auto &[firstName, secondName] : {std::pair{"a.ini", "a.cfg"}, std::pair{"a.ini", "a.ini"}}) {
        qxtest::TempDir dir;
        const std::string first = dir.file(firstName);
        const std::string second = dir.file(secondName);
        const std::string a = sampleBytes('A');
        const std::string b = sampleBytes('B');
        ASSERT_FALSE(a.empty());
        ASSERT_FALSE(b.empty());
        struct Outcome {
            int saved = 0;
            std::map<int, int> failures;
            int swapped = 0;
        };
        auto saver = [&](char letter, const std::string &target, const std::string &own, Outcome *outcome) {
            qxtest::Document file(qxsample::buildSample(letter));
            if (!file) return;
            file->writeFlags = INI_WRITE_SAFE | INI_WRITE_SPACED;
            // 300 saves done; a save that found the name held is tried again.
            for (int attempt = 0; outcome->saved < 300 && attempt < 1'000'000; ++attempt) {
                const int result = iniSaveFile(file.get(), target.c_str());
                if (result != 0) {
                    ++outcome->failures[result];
                    std::this_thread::yield();
                    continue;
                }
                ++outcome->saved;
                // Only this thread renames into its own target when there are two.
                if (first != second && qxtest::readFile(target) != own) ++outcome->swapped;
            }
        };
        Outcome outcomeA;
        Outcome outcomeB;
        std::thread threadA(saver, 'A', first, a, &outcomeA);
        std::thread threadB(saver, 'B', second, b, &outcomeB);
        threadA.join();
        threadB.join();
        for (const Outcome *outcome : {&outcomeA, &outcomeB}) {
            EXPECT_EQ(outcome->saved, 300) << secondName;
            EXPECT_EQ(outcome->swapped, 0) << secondName << ": a target held the other thread's document";
            for (const auto &[code, times] : outcome->failures)
                EXPECT_EQ(code, INI_ERR_TEMP_BUSY) << secondName << ": " << times << " times";
        }
        const std::string found = qxtest::readFile(first);
        EXPECT_TRUE(found == a || (first == second && found == b)) << secondName;
        EXPECT_EQ(qxtest::folderEntries(dir.path()).size(), first == second ? 1u : 2u) << secondName;
    }
}

}  // namespace
