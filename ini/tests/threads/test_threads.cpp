// Documents on several threads at once: each thread loads, queries, sets and
// saves documents of its own into one shared folder, in both temporary-name
// modes, with the allocation and write-fault hooks set once before the threads
// start. Built with ThreadSanitizer by the tsan preset, where any shared state
// the threads touch without order is a failure; natively it checks results.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "qxini/ini.h"
#include "qxtest/documents.h"
#include "qxtest/fixtures.h"

namespace {

constexpr int threadCount = 8;
constexpr int rounds = 40;

// Pass-through hooks that only count, set before and cleared after the threads.
std::atomic<long> allocations{0};
std::atomic<long> outputs{0};

void *countedAlloc(std::size_t size) {
    ++allocations;
    return std::malloc(size);
}
void *countedResize(void *block, std::size_t size) {
    ++allocations;
    return std::realloc(block, size);
}
void countedRelease(void *block) { std::free(block); }
int countedOutput(int, void *) {
    ++outputs;
    return 0;
}

class CountingHooks {
public:
    CountingHooks() {
        static const IniAllocator allocator = {countedAlloc, countedResize, countedRelease};
        iniSetAllocator(&allocator);
        iniSetWriteFault(countedOutput, nullptr);
    }
    ~CountingHooks() {
        iniSetWriteFault(nullptr, nullptr);
        iniSetAllocator(nullptr);
    }
    CountingHooks(const CountingHooks &) = delete;
    CountingHooks &operator=(const CountingHooks &) = delete;
};

// One thread's work; every failed expectation is noted in problems (gtest
// assertions stay on the main thread).
void work(const qxtest::TempDir &dir, int id, std::vector<std::string> *problems) {
    auto expect = [&](bool ok, const std::string &what) {
        if (!ok) problems->push_back("thread " + std::to_string(id) + ": " + what);
    };
    const std::string name = "t" + std::to_string(id);
    const std::string source = dir.file(name + "-source.ini");
    const std::string target = dir.file(name + ".ini");
    for (int round = 0; round < rounds; ++round) {
        const std::string port = std::to_string(1000 + id * 100 + round);
        qxtest::writeFile(source, "[Server]\nName = \"" + name + "\"\nPort = " + port +
                                      "\nEnabled = True\nPath = C:\\\\data\\\\" + name + "\n[main]\nkey = 1\n");
        qxtest::Document file = qxtest::newDocument();
        if (iniLoadFile(file.get(), source.c_str()) != 0) {
            expect(false, "load of round " + std::to_string(round));
            continue;
        }
        uint32_t number = 0;
        int32_t enabled = 0;
        const char *text = nullptr;
        expect(iniGetInteger(file.get(), "SERVER", "port", &number) == 1 && number == std::stoul(port), "port");
        expect(iniGetBoolean(file.get(), "server", "Enabled", &enabled) == 1 && enabled == 1, "enabled");
        expect(
            iniGetDecodedString(file.get(), "Server", "Path", &text) == 1 && std::string(text) == "C:\\data\\" + name,
            "decoded path");
        expect(iniFindSection(file.get(), "MAIN") != nullptr, "section MAIN");
        expect(iniSetValue(file.get(), "Added", "Round", std::to_string(round).c_str(), 0) == 1, "set");
        expect(iniSetValue(file.get(), "Server", "Name", "changed", '"') == 1, "replace");
        file->writeFlags = round % 2 == 0 ? INI_WRITE_DEFAULT : (INI_WRITE_SAFE | INI_WRITE_SPACED);
        const int saved = iniSaveFile(file.get(), target.c_str());
        // Numbered names are shared by every thread's saves; a save only ever
        // skips a name another one holds.
        expect(saved == 0, "save of round " + std::to_string(round) + " gave " + std::to_string(saved));

        qxtest::Document back = qxtest::newDocument();
        expect(iniLoadFile(back.get(), target.c_str()) == 0, "reload");
        expect(iniGetString(back.get(), "added", "ROUND", &text) == 1 && std::string(text) == std::to_string(round),
               "saved round");
        expect(iniGetString(back.get(), "Server", "Name", &text) == 1 && std::string(text) == "changed", "saved name");
    }
}

TEST(Threads, EachLoadsQueriesSetsAndSavesItsOwnDocuments) {
    qxtest::TempDir dir;
    std::vector<std::vector<std::string>> problems(threadCount);
    {
        CountingHooks hooks;
        std::vector<std::thread> threads;
        for (int id = 0; id < threadCount; ++id) threads.emplace_back(work, std::cref(dir), id, &problems[id]);
        for (std::thread &thread : threads) thread.join();
    }
    for (const auto &list : problems)
        for (const std::string &problem : list) ADD_FAILURE() << problem;
    EXPECT_GT(allocations.load(), 0);
    EXPECT_GT(outputs.load(), 0);
    // Every save renamed its temporary file away: only the sources and targets remain.
    EXPECT_EQ(qxtest::folderEntries(dir.path()).size(), 2u * threadCount);
}

// Threads that share one file, each with a document of its own loaded once,
// set their own key and save keeping the layout again and again: the saves
// take turns and each applies only its own change, so at the end the file
// holds every thread's last value.
TEST(Threads, WritersOfOneFileEachKeepTheirLastValue) {
    qxtest::TempDir dir;
    const std::string path = dir.file("shared.ini");
    qxtest::writeFile(path, "; shared\n[w]\n");
    constexpr int saves = 30;
    std::vector<std::vector<std::string>> problems(threadCount);
    std::vector<std::thread> threads;
    for (int id = 0; id < threadCount; ++id) {
        threads.emplace_back([&, id] {
            qxtest::Document file = qxtest::newDocument();
            if (iniLoadFile(file.get(), path.c_str()) != 0) {
                problems[id].push_back("load");
                return;
            }
            file->writeFlags |= INI_WRITE_KEEP_LAYOUT;
            const std::string key = "t" + std::to_string(id);
            for (int round = 1; round <= saves; ++round) {
                if (iniSetValue(file.get(), "w", key.c_str(), std::to_string(round).c_str(), 0) != 1)
                    problems[id].push_back("set");
                const int saved = iniSaveFile(file.get(), path.c_str());
                if (saved != 0)
                    problems[id].push_back("save " + std::to_string(round) + " gave " + std::to_string(saved));
            }
        });
    }
    for (std::thread &thread : threads) thread.join();
    for (const auto &list : problems)
        for (const std::string &problem : list) ADD_FAILURE() << problem;
    qxtest::Document back = qxtest::newDocument();
    ASSERT_EQ(iniLoadFile(back.get(), path.c_str()), 0);
    for (int id = 0; id < threadCount; ++id) {
        const char *value = nullptr;
        const std::string key = "t" + std::to_string(id);
        ASSERT_EQ(iniGetString(back.get(), "w", key.c_str(), &value), 1) << key;
        EXPECT_EQ(std::string(value), std::to_string(saves)) << key;
    }
}

}  // namespace
