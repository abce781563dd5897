// The command line, timing and answer digest of every comparison driver.
#include "driver.h"

#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "digest.h"

namespace compare {
namespace {

using Clock = std::chrono::steady_clock;

// Clock is steady_clock, so an adjustment of the system time during a run cannot distort the
// result.
std::int64_t nanosSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

// The lookups: one "section<TAB>key" per line.
bool readKeys(const char *path, std::vector<std::pair<std::string, std::string>> &keys) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        // Only the first tab splits the line: "a<TAB>b<TAB>c" gives section "a" and key "b<TAB>c".
        // The file is opened in binary mode, so on POSIX systems a carriage return before the
        // newline stays in the key.
        const std::size_t tab = line.find('\t');
        // One line without a tab, even an empty one, rejects the whole list; pairs read before it
        // remain in keys.
        if (tab == std::string::npos) return false;
        keys.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    return true;
}

// The edit's reference: the plain load, set and save that a layout-keeping
// edit of the same value is measured against.
int editPlain(char **argv, Library &library) {
    const Clock::time_point start = Clock::now();
    if (!library.load(argv[2])) {
        std::fprintf(stderr, "%s: cannot load %s\n", argv[0], argv[2]);
        return 1;
    }
    if (!library.set(argv[3], argv[4], argv[5])) {
        std::fprintf(stderr, "%s: cannot set %s %s\n", argv[0], argv[3], argv[4]);
        return 1;
    }
    // The set is inside this span, so load_ns here means load plus one edit, without any lookups.
    std::printf("load_ns %" PRId64 "\n", nanosSince(start));
    const Clock::time_point saveStart = Clock::now();
    if (!library.save(argv[2])) {
        std::fprintf(stderr, "%s: cannot save %s\n", argv[0], argv[2]);
        return 1;
    }
    std::printf("save_ns %" PRId64 "\n", nanosSince(saveStart));
    return 0;
}

}  // namespace

int driverMain(int argc, char **argv, Library &library) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "edit-plain" && argc == 6) return editPlain(argv, library);
    // argc counts the program name, so "save FILE KEYS OUT" makes 5. The exact counts guarantee
    // that argv[4] exists when the save below uses it.
    if (!((mode == "load" && argc == 4) || (mode == "save" && argc == 5))) {
        std::fprintf(stderr, "usage: %s load FILE KEYS | save FILE KEYS OUT | edit-plain FILE SECTION KEY VALUE\n",
                     argv[0]);
        return 2;
    }
    std::vector<std::pair<std::string, std::string>> keys;
    // The keys are read before the clock starts, which keeps their parsing out of load_ns. Status
    // 2 marks bad arguments or keys, 1 a failing library.
    if (!readKeys(argv[3], keys)) {
        std::fprintf(stderr, "%s: cannot read the keys %s\n", argv[0], argv[3]);
        return 2;
    }

    const Clock::time_point start = Clock::now();
    if (!library.load(argv[2])) {
        std::fprintf(stderr, "%s: cannot load %s\n", argv[0], argv[2]);
        return 1;
    }
    Digest answers;
    if (library.answersLookups()) {
        // The digest depends on order, so only runs over the same key sequence compare.
        for (const auto &[section, key] : keys) answers.add(library.find(section, key));
    }
    // Taken before any printing, so load_ns covers load, lookups and hashing but no output.
    const std::int64_t loadNanos = nanosSince(start);
    std::printf("load_ns %" PRId64 "\n", loadNanos);
    if (library.answersLookups()) std::printf("answers %s\n", answers.hex().c_str());

    if (mode == "save") {
        const Clock::time_point saveStart = Clock::now();
        if (!library.save(argv[4])) {
            std::fprintf(stderr, "%s: cannot save %s\n", argv[0], argv[4]);
            return 1;
        }
        std::printf("save_ns %" PRId64 "\n", nanosSince(saveStart));
    }
    return 0;
}

}  // namespace compare
