// The comparison: generates the files, runs every driver on each of them as a
// whole process (interleaved, median of several runs), checks that each
// library gave the expected answers, and prints Markdown tables of times and
// peak memory as ratios to the copy floor and to the fastest peer.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "generate.h"
#include "figures.h"
#include "process.h"

namespace {

using compare::median;
using compare::number;
using compare::ratio;
using compare::Run;
using compare::Shape;

// program is joined to the bin folder to start the driver and is also the key of the maps of runs
// and figures, so no two drivers may share it. peer decides which rows can become the fastest peer
// of the load tables.
struct Driver {
    std::string program;  // file name in the driver folder
    std::string title;
    bool peer;  // an established library (not ours, not the floor)
};

// The order matters: growthTable and saveTable take the first entry as this library and the last
// as the floor, so a new peer belongs between them.
const std::vector<Driver> allDrivers = {
    {"compare_qxini", "qxini (this library)", false},
    {"compare_inih", "inih + a hash map", true},
    {"compare_simpleini", "SimpleIni (case-insensitive)", true},
    {"compare_gkeyfile", "GLib GKeyFile", true},
    {"compare_floor", "copy floor", false},
};
// Both names must equal a program of allDrivers. The tables look figures up with operator[], which
// would answer a misspelt name with fresh zeros instead of an error.
constexpr const char *oursName = "compare_qxini";
constexpr const char *floorName = "compare_floor";

// Each name becomes the stem of the generated files. The first three shapes hold 200,000 distinct
// items (20,000 x 10 or 5 x 40,000); the repeated one writes 220,000 key lines, as one key in ten
// comes twice.
const std::vector<Shape> allShapes = {
    {"sections", "20,000 sections of 10 keys", 20000, 10, false, false},
    {"keys", "5 sections of 40,000 keys", 5, 40000, false, false},
    {"repeated", "the first, every header twice, 10% of keys repeated", 20000, 10, true, false},
    {"long", "10,000 values of 2-8 KB", 100, 100, false, true},
};

struct Growth {
    std::string title;
    // Ascending, and exactly these three, because growthTable reads its times by the indexes 0 to
    // 2.
    std::vector<Shape> sizes;  // 10,000, 100,000 and 1,000,000 items
};

std::vector<Growth> growthShapes() {
    std::vector<Growth> growth = {{"one section", {}}, {"sections of 10 keys", {}}};
    for (int items : {10000, 100000, 1000000}) {
        const std::string n = std::to_string(items);
        growth[0].sizes.push_back({"one-" + n, n, 1, items, false, false});
        // Ten keys a section keep the item count equal to the first series: 100,000 items are
        // 10,000 sections of 10. The prefixes keep the two series from sharing file names.
        growth[1].sizes.push_back({"many-" + n, n, items / 10, 10, false, false});
    }
    return growth;
}

// An empty bin or data means that the option was not given, and main then refuses to start.
struct Options {
    std::string bin;
    std::string data;
    int runs = 7;
    bool growth = true;
    bool save = true;
    bool keepFiles = false;  // leave the generated files, e.g. for a profiler
};

// A time in nanoseconds that the driver printed, in milliseconds (0 when absent).
double printedMs(const Run &run, const char *name) {
    auto found = run.printed.find(name);
    // A printed 2500000 becomes 2.5 ms. Text that does not start with a number counts as 0, as
    // atof returns 0 for it.
    return found == run.printed.end() ? 0 : std::atof(found->second.c_str()) / 1e6;
}

// Medians of one driver on one file; ok is false when a run failed.
struct Figures {
    // Both flags start true and are only ever cleared, so a single bad run among the seven marks
    // the driver for the whole file.
    bool ok = true;
    bool sameAnswers = true;
    std::string error;
    double wallMs = 0;
    double peakRssMiB = 0;
    double loadMs = 0;  // the driver's own time of load and lookups
    double saveMs = 0;
};

class Runner {
public:
    explicit Runner(Options options) : options_(std::move(options)) {}

    // Every driver on one file, the runs interleaved so that a busy moment of
    // the machine hits every library alike.
    std::map<std::string, Figures> measure(const Shape &shape, const std::vector<Driver> &drivers, bool save) {
        return measureTogether({shape}, drivers, save).front();
    }

    // Every driver on each file, each round running every file in turn: the
    // figures of different files are compared with each other (growth), so a
    // busy stretch of the machine must not fall on one file's runs alone.
    std::vector<std::map<std::string, Figures>> measureTogether(const std::vector<Shape> &shapes,
                                                                const std::vector<Driver> &drivers, bool save) {
        // One generated file with its paths, the digest that its answers must match, and the runs
        // collected so far under each driver's program name.
        struct Prepared {
            std::string expected, ini, keys, out;
            std::map<std::string, std::vector<Run>> runs;
        };
        std::vector<Prepared> files;
        // All files are written before the first run, since a round visits each of them. The three
        // sizes of a growth series therefore lie on disk together.
        for (const Shape &shape : shapes) {
            Prepared file;
            file.expected = compare::generate(shape, options_.data);
            if (file.expected.empty()) {
                std::fprintf(stderr, "cannot write the files of %s in %s\n", shape.name.c_str(), options_.data.c_str());
                // Ends the whole program, not just this table. Rows printed before stay visible,
                // because exit flushes standard output.
                std::exit(1);
            }
            // These paths must be spelled as compare::generate builds them, since it returns the
            // digest alone.
            file.ini = options_.data + "/" + shape.name + ".ini";
            file.keys = options_.data + "/" + shape.name + ".keys";
            file.out = options_.data + "/" + shape.name + ".saved.ini";
            files.push_back(std::move(file));
        }
        // The driver changes fastest, then the file, then the round: 7 rounds of 3 files and 2
        // drivers are 42 processes, one after another.
        for (int r = 0; r < options_.runs; ++r) {
            for (Prepared &file : files) {
                for (const Driver &driver : drivers) {
                    std::vector<std::string> argv = {options_.bin + "/" + driver.program, save ? "save" : "load",
                                                     file.ini, file.keys};
                    if (save) argv.push_back(file.out);
                    // No Redirect is passed, so what the driver prints lands in Run::printed,
                    // where figuresOf looks for answers, load_ns and save_ns.
                    file.runs[driver.program].push_back(compare::runProcess(argv));
                    // Each save thus starts without a target left by the run before. After a load
                    // there is nothing to delete, and remove then just returns false.
                    std::filesystem::remove(file.out);
                }
            }
        }
        std::vector<std::map<std::string, Figures>> all;
        for (Prepared &file : files) {
            // keepFiles spares the input files; the saved copies are gone already.
            if (!options_.keepFiles) {
                std::filesystem::remove(file.ini);
                std::filesystem::remove(file.keys);
            }
            all.push_back(figuresOf(file.runs, file.expected, drivers));
        }
        return all;
    }

    // The medians of each driver's runs on one file.
    static std::map<std::string, Figures> figuresOf(const std::map<std::string, std::vector<Run>> &runs,
                                                    const std::string &expected, const std::vector<Driver> &drivers) {
        std::map<std::string, Figures> figures;
        for (const Driver &driver : drivers) {
            // Creates the entry even when no run succeeds, so the tables find each measured driver
            // and can show its error.
            Figures &f = figures[driver.program];
            std::vector<double> wall, rss, load, saved;
            // at() throws for a driver without runs. measureTogether records at least one for
            // each, because main raises the run count to 1 or more.
            for (const Run &run : runs.at(driver.program)) {
                if (!run.ok) {
                    f.ok = false;
                    f.error = run.error;
                    // A failed run adds nothing to the medians, so an early crash cannot pass for
                    // a fast time. With one failure in seven, the median is the mean of the middle
                    // two of six.
                    continue;
                }
                auto answers = run.printed.find("answers");
                // A driver that prints no answers line is not counted as differing; the floor's
                // row says that it does no lookups.
                if (answers != run.printed.end() && answers->second != expected) f.sameAnswers = false;
                wall.push_back(run.wallMs);
                rss.push_back(run.peakRssMiB);
                load.push_back(printedMs(run, "load_ns"));
                saved.push_back(printedMs(run, "save_ns"));
            }
            f.wallMs = median(wall);
            f.peakRssMiB = median(rss);
            f.loadMs = median(load);
            f.saveMs = median(saved);
        }
        return figures;
    }

    const Options &options() const { return options_; }

private:
    Options options_;
};

// Makes two passes over the figures of a shape: the first finds the fastest peer, the second
// prints the rows, which need that time from the first row on. One line for each shape goes to
// goals, which main prints at the end.
void loadTables(Runner &runner, std::vector<std::string> &goals) {
    std::printf("### Load: whole process (load, 1,000 lookups, free), median of %d runs\n\n", runner.options().runs);
    std::printf("| file (200,000 items) | library | time ms | x floor | x fastest peer | peak RSS MiB | RSS x floor | "
                "answers |\n");
    std::printf("|---|---|--:|--:|--:|--:|--:|---|\n");
    for (const Shape &shape : allShapes) {
        std::map<std::string, Figures> figures = runner.measure(shape, allDrivers, false);
        const Figures &floor = figures[floorName];
        std::optional<double> fastest;
        std::string fastestTitle;
        for (const Driver &driver : allDrivers) {
            const Figures &f = figures[driver.program];
            // A peer that failed or answered differently cannot set the mark, as its time would
            // not stand for the same work. If none qualifies, fastest stays empty and its column
            // shows "-".
            if (driver.peer && f.ok && f.sameAnswers && (!fastest || f.wallMs < *fastest)) {
                fastest = f.wallMs;
                fastestTitle = driver.title;
            }
        }
        for (const Driver &driver : allDrivers) {
            const Figures &f = figures[driver.program];
            std::string answers = driver.program == floorName ? "(no lookups)" : "same";
            // A failure is reported ahead of differing answers when a driver had both.
            if (!f.ok)
                answers = "FAILED: " + f.error;
            else if (!f.sameAnswers)
                answers = "OTHER ANSWERS, not ranked";
            const bool ranked = f.ok && f.sameAnswers;
            // The c_str() pointers into temporary strings are good here because the temporaries
            // live until the printf call is complete. Moving one into a variable of type const
            // char * would leave it dangling.
            std::printf("| %s | %s | %s | %s | %s | %s | %s | %s |\n", shape.title.c_str(), driver.title.c_str(),
                        ranked ? number(f.wallMs).c_str() : "-", ranked ? ratio(f.wallMs, floor.wallMs).c_str() : "-",
                        ranked && fastest ? ratio(f.wallMs, *fastest).c_str() : "-", number(f.peakRssMiB).c_str(),
                        ratio(f.peakRssMiB, floor.peakRssMiB).c_str(), answers.c_str());
        }
        const Figures &ours = figures[oursName];
        if (ours.ok && ours.sameAnswers && fastest) {
            // Smaller is better: 45 ms against a fastest peer of 50 ms prints 0.90, which just
            // meets the first goal.
            goals.push_back(shape.title + ": load " + ratio(ours.wallMs, *fastest) + " x the fastest peer (" +
                            fastestTitle + ", goal <= 0.9), " + ratio(ours.wallMs, floor.wallMs) +
                            " x the floor (goal <= 2), peak RSS " + ratio(ours.peakRssMiB, floor.peakRssMiB) +
                            " x the floor's (goal <= 1.5)");
        } else {
            goals.push_back(shape.title + ": this library failed or gave other answers");
        }
    }
    std::printf("\n");
}

// Compares loadMs rather than the wall time, since a fixed cost of starting a process would hide
// the growth: 5 ms on top of 1 and 10 ms would turn a factor of 10 into 15 / 6 = 2.5.
void growthTable(Runner &runner, std::vector<std::string> &goals) {
    std::printf("### Growth: the driver's own time of load and lookups, median of %d runs\n\n", runner.options().runs);
    std::printf("| items | library | 10,000 ms | 100,000 ms | 1,000,000 ms | 100k / 10k | 1M / 100k |\n");
    std::printf("|---|---|--:|--:|--:|--:|--:|\n");
    const std::vector<Driver> drivers = {allDrivers.front(), allDrivers.back()};
    for (const Growth &growth : growthShapes()) {
        std::map<std::string, std::vector<double>> times;
        // The results come back in the order of sizes, so each driver's times fill up from the
        // smallest file to the largest.
        for (std::map<std::string, Figures> &figures : runner.measureTogether(growth.sizes, drivers, false)) {
            for (const Driver &driver : drivers) times[driver.program].push_back(figures[driver.program].loadMs);
        }
        for (const Driver &driver : drivers) {
            const std::vector<double> &t = times[driver.program];
            // The smallest size gets two decimals, as 0.84 ms would otherwise print as 0.8. A time
            // of 0 in a divisor makes the ratio "-".
            std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", growth.title.c_str(), driver.title.c_str(),
                        number(t[0], "%.2f").c_str(), number(t[1]).c_str(), number(t[2]).c_str(),
                        ratio(t[1], t[0]).c_str(), ratio(t[2], t[1]).c_str());
        }
        const std::vector<double> &t = times[oursName];
        // A cost proportional to the items gives 10, so the goal leaves a tenth for other effects.
        goals.push_back("growth, " + growth.title + ": " + ratio(t[1], t[0]) + " and " + ratio(t[2], t[1]) +
                        " x for 10 x the items (goal <= 11)");
    }
    std::printf("\n");
}

// Passes save as true, so the drivers run in their save mode with an output path as an extra
// argument, and compares the save_ns they print instead of whole processes.
void saveTable(Runner &runner, std::vector<std::string> &goals) {
    std::printf("### Save: the save call alone (safe save, default flags, fsync included) against the floor's write, "
                "median of %d runs\n\n",
                runner.options().runs);
    std::printf("| file | qxini save ms | floor write ms | x floor |\n|---|--:|--:|--:|\n");
    const std::vector<Driver> drivers = {allDrivers.front(), allDrivers.back()};
    for (const Shape &shape : allShapes) {
        std::map<std::string, Figures> figures = runner.measure(shape, drivers, true);
        const Figures &ours = figures[oursName];
        const Figures &floor = figures[floorName];
        std::printf("| %s | %s | %s | %s |\n", shape.title.c_str(), number(ours.saveMs).c_str(),
                    number(floor.saveMs).c_str(), ratio(ours.saveMs, floor.saveMs).c_str());
        goals.push_back(shape.title + ": save " + ratio(ours.saveMs, floor.saveMs) + " x the floor (goal <= 2)");
    }
    std::printf("\n");
}

// Takes the first processor's entry. Where /proc/cpuinfo cannot be opened, the loop ends at once
// and the fallback is returned.
std::string cpuModel() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        // rfind with position 0 tests the start of the line alone, without searching the rest of
        // it.
        if (line.rfind("model name", 0) == 0) {
            const std::size_t colon = line.find(':');
            // Skips the colon and the blank after it: "model name : X" gives "X".
            return colon == std::string::npos ? line : line.substr(colon + 2);
        }
    }
    return "unknown CPU";
}

}  // namespace

// Standard output carries nothing but the Markdown report, while usage errors go to standard error
// with exit status 2. The tables run one after another and share goals, so its lines keep the
// order of the tables.
int main(int argc, char **argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that lacks its value at the end of the line fails this test and falls through
        // to the usage message.
        if (arg == "--bin" && i + 1 < argc)
            options.bin = argv[++i];
        else if (arg == "--data" && i + 1 < argc)
            options.data = argv[++i];
        else if (arg == "--runs" && i + 1 < argc)
            options.runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--no-growth")
            options.growth = false;
        else if (arg == "--no-save")
            options.save = false;
        else if (arg == "--keep-files")
            options.keepFiles = true;
        else {
            std::fprintf(
                stderr,
                "usage: %s --bin DRIVER_DIR --data WORK_DIR [--runs N] [--no-growth] [--no-save] [--keep-files]\n",
                argv[0]);
            return 2;
        }
    }
    if (options.bin.empty() || options.data.empty()) {
        std::fprintf(stderr, "%s: --bin and --data are required\n", argv[0]);
        return 2;
    }
    // A folder that exists already is accepted; one that cannot be created ends the program with
    // an exception.
    std::filesystem::create_directories(options.data);
    std::printf("Measured on %s, %u logical CPUs (nproc).\n\n", cpuModel().c_str(),
                std::thread::hardware_concurrency());
    Runner runner(options);
    std::vector<std::string> goals;
    loadTables(runner, goals);
    if (options.growth) growthTable(runner, goals);
    if (options.save) saveTable(runner, goals);
    std::printf("### This library against the goals\n\n");
    for (const std::string &goal : goals) std::printf("- %s\n", goal.c_str());
    return 0;
}
