// The comparison's edit row: one value set in a large maintained file by
// `qxini set` (keeping the layout), by the library's plain load and save (the
// reference), by crudini and by git config, each a whole process on a fresh
// copy of the file, interleaved, median of several runs; every result is read
// back, and the time and peak memory of qxini set given as ratios.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "edit_file.h"
#include "figures.h"
#include "process.h"

namespace {

namespace fs = std::filesystem;
using compare::EditFile;
using compare::median;
using compare::number;
using compare::ratio;

constexpr int editSections = 40000;
constexpr double mib = 1024.0 * 1024.0;

struct Editor {
    std::string title;
    std::vector<std::string> argv;  // the program is looked up on PATH
};

// What the runs of one editor gave.
struct Outcome {
    std::vector<double> wall, rss;
    std::string failure;     // the first failed run's reason
    std::string wrongValue;  // what a run read back instead of the new value
    bool otherLinesKept = true;
    std::string editedLine;  // as the first run that kept the other lines wrote it
};

// The whole of a small file (a command's output or errors).
std::string readAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    if (!in || error) return bytes;
    bytes.resize(size);
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// The first line of a text, short enough for a table cell.
std::string firstLine(const std::string &text) {
    std::string line = text.substr(0, text.find('\n'));
    if (line.size() > 100) line = line.substr(0, 97) + "...";
    std::replace(line.begin(), line.end(), '|', '/');
    return line.empty() ? "no message" : line;
}

// Whether the next n bytes of a and b are the same, read in small blocks.
bool sameBytes(std::ifstream &a, std::ifstream &b, std::uintmax_t n) {
    char blockA[65536], blockB[65536];
    while (n > 0) {
        const std::streamsize size = static_cast<std::streamsize>(std::min<std::uintmax_t>(n, sizeof blockA));
        if (!a.read(blockA, size) || !b.read(blockB, size)) return false;
        if (std::memcmp(blockA, blockB, static_cast<std::size_t>(size)) != 0) return false;
        n -= static_cast<std::uintmax_t>(size);
    }
    return true;
}

// Whether every byte of the original but the edited line came through, the
// edited line staying one line; *line is that line as written. Read in small
// blocks: a freed buffer of the file's size would stay resident in the
// runner and count in the next child's peak RSS.
bool otherLinesKept(const EditFile &file, const std::string &result, std::string *line) {
    std::error_code error;
    const std::uintmax_t resultSize = fs::file_size(result, error);
    const std::uintmax_t tail = file.bytes - file.lineStart - file.lineLength;
    if (error || resultSize < file.lineStart + tail + 1) return false;
    const std::uintmax_t middle = resultSize - file.lineStart - tail;
    if (middle > 4096) return false;
    std::ifstream original(file.path, std::ios::binary);
    std::ifstream edited(result, std::ios::binary);
    if (!sameBytes(original, edited, file.lineStart)) return false;
    line->resize(static_cast<std::size_t>(middle));
    if (!edited.read(line->data(), static_cast<std::streamsize>(middle))) return false;
    original.seekg(static_cast<std::streamoff>(file.lineStart + file.lineLength));
    if (!sameBytes(original, edited, tail)) return false;
    return line->find('\n') == line->size() - 1;
}

// One run of one editor on a fresh copy of the file (the copy not timed),
// then the value read back with qxini get and the other lines compared.
void runOnce(const Editor &editor, const EditFile &file, const std::string &work, const std::string &qxini,
             Outcome &outcome) {
    fs::copy_file(file.path, work, fs::copy_options::overwrite_existing);
    const std::string out = work + ".out";
    const std::string err = work + ".err";
    const compare::Run run = compare::runProcess(editor.argv, {"/dev/null", err});
    if (!run.ok) {
        if (outcome.failure.empty()) {
            const std::string message = firstLine(readAll(err));
            outcome.failure = run.error == "exit status 127" ? "NOT RUN: " + message : "FAILED: " + message;
        }
        return;
    }
    const compare::Run get = compare::runProcess({qxini, "get", work, file.section, file.key}, {out, err});
    std::string value = readAll(out);
    if (!value.empty() && value.back() == '\n') value.pop_back();
    if (!value.empty() && value.back() == '\r') value.pop_back();
    if (!get.ok || value != file.newValue) {
        if (outcome.wrongValue.empty()) outcome.wrongValue = get.ok ? "\"" + firstLine(value) + "\"" : "no value";
    } else {
        std::string line;
        const bool kept = otherLinesKept(file, work, &line);
        if (kept && outcome.editedLine.empty()) outcome.editedLine = line.substr(0, line.size() - 1);
        outcome.otherLinesKept = outcome.otherLinesKept && kept;
    }
    outcome.wall.push_back(run.wallMs);
    outcome.rss.push_back(run.peakRssMiB);
    fs::remove(out);
    fs::remove(err);
}

// Backquotes for a table cell, a tab shown as \t.
std::string shown(const std::string &line) {
    std::string text;
    for (char c : line) text += c == '\t' ? std::string("\\t") : std::string(1, c);
    return "`" + text + "`";
}

}  // namespace

int main(int argc, char **argv) {
    std::string bin, data;
    int runs = 7;
    bool keepFiles = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--bin" && i + 1 < argc)
            bin = argv[++i];
        else if (arg == "--data" && i + 1 < argc)
            data = argv[++i];
        else if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--keep-files")
            keepFiles = true;
        else {
            std::fprintf(stderr, "usage: %s --bin BIN_DIR --data WORK_DIR [--runs N] [--keep-files]\n", argv[0]);
            return 2;
        }
    }
    if (bin.empty() || data.empty()) {
        std::fprintf(stderr, "%s: --bin and --data are required\n", argv[0]);
        return 2;
    }
    const std::string absoluteBin = fs::absolute(bin).string();
    const std::string dir = fs::absolute(data).string();
    std::error_code ignored;
    fs::create_directories(dir, ignored);
    EditFile file;
    if (!compare::generateEditFile(dir, editSections, &file)) {
        std::fprintf(stderr, "cannot write the edit file in %s\n", dir.c_str());
        return 1;
    }
    const std::string work = dir + "/edited.ini";
    const std::string qxini = absoluteBin + "/qxini";
    const std::vector<Editor> editors = {
        {"qxini set (keeps the layout)", {qxini, "set", work, file.section, file.key, file.newValue}},
        {"plain load and save (iniLoadFile, iniSetValue, iniSaveFile)",
         {absoluteBin + "/compare_qxini", "edit-plain", work, file.section, file.key, file.newValue}},
        {"crudini --set", {"crudini", "--set", work, file.section, file.key, file.newValue}},
        {"git config -f", {"git", "config", "-f", work, file.section + "." + file.key, file.newValue}},
    };
    constexpr std::size_t ours = 0, plain = 1;
    // The editors take turns within each round, so that a busy stretch of
    // the machine does not fall on one of them alone.
    std::vector<Outcome> outcomes(editors.size());
    for (int r = 0; r < runs; ++r) {
        for (std::size_t e = 0; e < editors.size(); ++e) runOnce(editors[e], file, work, qxini, outcomes[e]);
    }
    if (!keepFiles) {
        fs::remove(file.path, ignored);
        fs::remove(work, ignored);
    }

    const double fileMiB = static_cast<double>(file.bytes) / mib;
    std::printf("### Edit: one value set in a maintained file (%d sections of %d keys, a comment above each header, "
                "%.1f MiB), whole process on a fresh copy, median of %d runs\n\n",
                file.sections, file.keysPerSection, fileMiB, runs);
    std::printf("| editor | time ms | x plain load and save | peak RSS MiB | RSS x file size | value read back | "
                "other lines |\n");
    std::printf("|---|--:|--:|--:|--:|---|---|\n");
    const double plainMs =
        outcomes[plain].failure.empty() && outcomes[plain].wrongValue.empty() ? median(outcomes[plain].wall) : 0;
    for (std::size_t e = 0; e < editors.size(); ++e) {
        const Outcome &o = outcomes[e];
        if (!o.failure.empty()) {
            std::printf("| %s | - | - | - | - | %s | |\n", editors[e].title.c_str(), o.failure.c_str());
            continue;
        }
        const bool ranked = o.wrongValue.empty();
        const std::string readBack = ranked ? "the new value" : "WRONG: " + o.wrongValue + ", not ranked";
        std::string others = "-";
        if (ranked) others = o.otherLinesKept ? "kept; the line written as " + shown(o.editedLine) : "rewritten";
        std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", editors[e].title.c_str(),
                    ranked ? number(median(o.wall)).c_str() : "-",
                    ranked ? ratio(median(o.wall), plainMs).c_str() : "-", number(median(o.rss)).c_str(),
                    ratio(median(o.rss), fileMiB).c_str(), readBack.c_str(), others.c_str());
    }
    std::printf("\n### The edit against the goals\n\n");
    const Outcome &o = outcomes[ours];
    if (!o.failure.empty() || !o.wrongValue.empty() || plainMs <= 0) {
        std::printf("- qxini set or the plain load and save failed or set another value: no ratios\n");
        return 1;
    }
    std::printf("- qxini set of one value in %.1f MiB: %s x the time of the plain load and save (goal <= 2), peak "
                "RSS %s x the file's size (goal <= 3)%s\n",
                fileMiB, ratio(median(o.wall), plainMs).c_str(), ratio(median(o.rss), fileMiB).c_str(),
                o.otherLinesKept ? "" : "; BUT IT CHANGED OTHER LINES");
    return 0;
}
