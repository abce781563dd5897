// How parsing and collecting grow with the configuration: a long file of
// host blocks, and one block read again and again by rewinding, as a module's
// host loop does. Both should cost in proportion to the lines read.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include <qxserver/runner.h>
#include <qxserver/server.h>

namespace {

namespace fs = std::filesystem;

fs::path writeConf(const std::string &name, const std::string &text)
{
    fs::path path = fs::temp_directory_path() / ("qxserver-bench-" + name + ".conf");
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Lines lines of host blocks and their settings.
std::string longConfiguration(int lines)
{
    std::string text;
    for (int i = 0; text.size() < 1 || i * 5 < lines; i++) {
        text += "<VirtualHost 10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250) +
                ":80>\n"
                "  Documents web/site" +
                std::to_string(i) + "\n  ServerName site" + std::to_string(i) +
                ".example\n  Marker not interpreted\n</VirtualHost>\n";
    }
    return text;
}

void BM_ParseLongConfiguration(benchmark::State &state)
{
    const int lines = static_cast<int>(state.range(0));
    fs::path path = writeConf("long" + std::to_string(lines), longConfiguration(lines));
    for (auto _ : state) {
        MaServer *server = maCreateServer();
        int result = maParseConfig(server, path.string().c_str());
        if (result != 0) {
            state.SkipWithError("parse failed");
        }
        benchmark::DoNotOptimize(maHostCount(server));
        maDestroyServer(server);
    }
    state.SetItemsProcessed(state.iterations() * lines);
    state.SetComplexityN(lines);
    fs::remove(path);
}
// The fitted order (BigO) and its RMS tell whether the cost stays linear in the lines.
BENCHMARK(BM_ParseLongConfiguration)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

int64_t mark = 0;
int passes = 0;
int wanted = 0;

int markDirective(MaState *state, const char *, const char *)
{
    mark = mprSeekFile(state->file, MPR_SEEK_CUR, 0);
    passes = 0;
    return mark < 0 ? -1 : 0;
}

int againDirective(MaState *state, const char *, const char *)
{
    return ++passes < wanted && mprSeekFile(state->file, MPR_SEEK_SET, mark) != mark ? -1 : 0;
}

void BM_ParseRepeatedBlock(benchmark::State &state)
{
    wanted = static_cast<int>(state.range(0));
    fs::path path = writeConf("repeat", "Bench.Mark\n<VirtualHost *:80>\n  Documents web\n  ServerName x\n"
                                        "</VirtualHost>\nBench.Again\n");
    for (auto _ : state) {
        MaServer *server = maCreateServer();
        maAddDirective(server, "Bench.Mark", markDirective);
        maAddDirective(server, "Bench.Again", againDirective);
        if (maParseConfig(server, path.string().c_str()) != 0 || maHostCount(server) != wanted) {
            state.SkipWithError("parse failed");
        }
        maDestroyServer(server);
    }
    state.SetItemsProcessed(state.iterations() * wanted);
    state.SetComplexityN(wanted);
    fs::remove(path);
}
BENCHMARK(BM_ParseRepeatedBlock)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
