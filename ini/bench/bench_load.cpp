// How loading grows with the input: files of 1,000 to 100,000 items in one
// section, in as many sections, and with every header and key repeated, so
// the reported complexity shows whether any step became quadratic.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "qxini/ini.h"

namespace {

enum class Shape { oneSection, manySections, repeatedNames };

std::string generate(Shape shape, int items) {
    std::string text;
    text.reserve(static_cast<std::size_t>(items) * 32);
    if (shape == Shape::oneSection) text += "[Section]\n";
    for (int i = 0; i < items; ++i) {
        std::string n = std::to_string(i);
        switch (shape) {
        case Shape::oneSection: text += "Key" + n + " = value " + n + "\n"; break;
        case Shape::manySections: text += "[Section" + n + "]\nKey = value " + n + "\n"; break;
        case Shape::repeatedNames:
            // Every second line reopens an earlier section and replaces a key.
            text += "[Section" + std::to_string(i % 100) + "]\nkey" + std::to_string(i / 2) + " = " + n + "\n";
            break;
        }
    }
    return text;
}

// One file per shape and size, written once under the temporary folder.
const std::string &fileFor(Shape shape, int items) {
    static std::map<std::pair<int, int>, std::string> files;
    auto key = std::make_pair(static_cast<int>(shape), items);
    auto found = files.find(key);
    if (found != files.end()) return found->second;
    auto path = std::filesystem::temp_directory_path() /
                ("qxini-bench-" + std::to_string(key.first) + "-" + std::to_string(items) + ".ini");
    std::ofstream(path, std::ios::binary) << generate(shape, items);
    return files.emplace(key, path.string()).first->second;
}

void load(benchmark::State &state, Shape shape, int uniqueNames) {
    const int items = static_cast<int>(state.range(0));
    const std::string &path = fileFor(shape, items);
    for (auto _ : state) {
        IniFile *file = iniCreate();
        file->uniqueNames = uniqueNames;
        int result = iniLoadFile(file, path.c_str());
        if (result != 0) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(iniSectionCount(file));
        iniDestroy(file);
    }
    state.SetComplexityN(items);
    state.SetItemsProcessed(state.iterations() * items);
}

void oneSection(benchmark::State &state) { load(state, Shape::oneSection, 1); }
void manySections(benchmark::State &state) { load(state, Shape::manySections, 1); }
void repeatedNames(benchmark::State &state) { load(state, Shape::repeatedNames, 1); }
void oneSectionNotUnique(benchmark::State &state) { load(state, Shape::oneSection, 0); }
void manySectionsNotUnique(benchmark::State &state) { load(state, Shape::manySections, 0); }

void sizes(benchmark::internal::Benchmark *bench) {
    bench->RangeMultiplier(10)->Range(1000, 100000)->Complexity()->Unit(benchmark::kMillisecond);
}

BENCHMARK(oneSection)->Apply(sizes);
BENCHMARK(manySections)->Apply(sizes);
BENCHMARK(repeatedNames)->Apply(sizes);
BENCHMARK(oneSectionNotUnique)->Apply(sizes);
BENCHMARK(manySectionsNotUnique)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
