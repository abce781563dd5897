// Replays every seed of fuzz/corpus and every finding kept in
// fuzz/regressions through the same target bodies the fuzzers run, built
// without libFuzzer, so a mended finding stays mended.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "qxtest/case_name.h"
#include "targets.h"

#ifndef QX_FUZZ_DIR
#error QX_FUZZ_DIR must name the fuzz folder of the sources
#endif

namespace {

// Turns each fuzz target into one parameterized test that gathers the target's files and feeds
// them to its body. A failure handler that throws is installed before the first body runs, so a
// broken promise arrives as an exception. The loop catches it per file and goes on, which lets one
// run report several bad inputs by name.
[[noreturn]] void throwFailure(const std::string &what) { throw std::runtime_error(what); }

std::vector<std::filesystem::path> inputsOf(const std::string &target) {
    std::vector<std::filesystem::path> files;
    for (const char *kind : {"corpus", "regressions"}) {
        const std::filesystem::path folder = std::filesystem::path(QX_FUZZ_DIR) / kind / target;
        // A target may lack either folder; directory_iterator would throw on a missing one.
        if (!std::filesystem::is_directory(folder)) continue;
        for (const auto &entry : std::filesystem::directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') files.push_back(entry.path());
    }
    return files;
}

class Replay : public testing::TestWithParam<qxfuzz::Target> {};

TEST_P(Replay, EveryKeptInputKeepsItsPromises) {
    const qxfuzz::Target &target = GetParam();
    qxfuzz::setFailureHandler(throwFailure);
    const std::vector<std::filesystem::path> files = inputsOf(target.name);
    // Without this, a misspelt target folder would pass with nothing replayed.
    EXPECT_FALSE(files.empty()) << "no seeds for " << target.name;
    for (const auto &file : files) {
        std::ifstream in(file, std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        try {
            target.body(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
        } catch (const std::exception &failure) {
            ADD_FAILURE() << file.string() << ":\n" << failure.what();
        }
    }
    qxfuzz::setFailureHandler(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Targets, Replay, testing::ValuesIn(qxfuzz::allTargets), qxtest::CaseName());

}  // namespace
