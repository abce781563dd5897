// qxini lint: what the reader did with a file that its writer may not have
// meant, from the reader's own account of each line, join and merge
// (iniScanFile), so that the lint and a load never disagree.
#include "lint.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string_view>

#include <qxconf/ini_names.h>

namespace qxini_tool {
namespace {

std::string quoted(const std::string &text) { return "\"" + text + "\""; }

// The form under which names compare equal: upper case unless case counts.
std::string nameForm(const std::string &name, bool caseSensitive) {
    std::string form = name;
    if (!caseSensitive)
        for (char &c : form) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return form;
}

// A continuation part's number and base, as the reader takes them.
struct Part {
    bool valid = false;
    int32_t number = 0;
    std::string base;
};

Part partOf(const char *key) {
    Part part;
    std::size_t baseLength = 0;
    part.valid = iniContinuationPart(key, &part.number, &baseLength) == 1;
    if (part.valid) part.base.assign(key, baseLength);
    return part;
}

class Linter {
public:
    Linter(const ReaderSettings &settings, std::vector<Finding> &out)
        : caseSensitive_(settings.caseSensitive), out_(out) {}

    void add(int line, const char *kind, std::string message) { out_.push_back({line, kind, std::move(message)}); }

    static void told(void *context, const IniScanEvent *event) {
        auto *linter = static_cast<Linter *>(context);
        switch (event->what) {
        case INI_SCAN_LINE: linter->line(*event); break;
        case INI_SCAN_JOIN: linter->join(*event); break;
        case INI_SCAN_MERGE: linter->merge(*event); break;
        default: break;
        }
    }

    // What only the whole file shows: parts that no run took.
    void finish() {
        for (const auto &[number, part] : parts_) {
            if (part.number == 1 || joinedLines_.count(number) != 0) continue;
            add(number, "split-key",
                "key " + quoted(part.key) + " looks like part " + std::to_string(part.number) + " of " +
                    quoted(part.base) + " but follows no part 1; it stays a key of its own");
        }
    }

    const Drops &drops() const { return drops_; }

private:
    void line(const IniScanEvent &event) {
        const std::string_view text(event.text, event.length);
        if (event.kind == INI_LINE_COMMENT) {
            ++drops_.comments;
            return;
        }
        if (event.ignored != 0) return ignored(event, text);
        if (event.kind == INI_LINE_SECTION) return header(event);
        if (event.key == nullptr) return;
        if (event.earlierLine > 0) {
            ++drops_.repeatedKeys;
            const int first = firstOf(keyFirst_, event.earlierLine);
            keyFirst_[event.line] = first;
            add(event.line, "repeated-key",
                "key " + quoted(event.key) + " of section " + quoted(event.section) + " appears again (first at line " +
                    std::to_string(first) + "); the later value wins");
            return;
        }
        Part part = partOf(event.key);
        if (part.valid) parts_[event.line] = {part.number, part.base, event.key};
    }

    void ignored(const IniScanEvent &event, std::string_view text) {
        if (event.ignored == INI_SCAN_NO_SECTION) {
            ++drops_.keysBeforeSections;
            add(event.line, "ignored-line",
                "key " + quoted(event.key) + " comes before any section header and is ignored");
            return;
        }
        ++drops_.ignoredLines;
        if (event.kind == INI_LINE_EMPTY_VALUE) {
            add(event.line, "ignored-line",
                "key " + quoted(event.key) + " has no value and is ignored (--empty-values keeps it)");
            return;
        }
        const std::size_t first = text.find_first_not_of(" \t\v\f");
        const char lead = first == std::string_view::npos ? '\0' : text[first];
        add(event.line, "ignored-line",
            lead == '[' ? "line ignored: a section header needs a name and a closing \"]\""
            : lead == '#'
                ? "line ignored: it is neither a comment, a section header nor a key line (--hash-comments reads "
                  "it as a comment)"
                : "line ignored: it is neither a comment, a section header nor a key line");
    }

    void header(const IniScanEvent &event) {
        if (event.earlierLine == 0) return;
        ++drops_.repeatedSections;
        const int first = firstOf(headerFirst_, event.earlierLine);
        headerFirst_[event.line] = first;
        add(event.line, "repeated-section",
            "section " + quoted(spelledName(event)) + " appears again (first at line " + std::to_string(first) +
                "); its keys are merged into it");
    }

    // A header's name as its own line spells it (the section keeps the
    // spelling of its first header).
    static std::string spelledName(const IniScanEvent &event) {
        const std::string text(event.text, event.length);
        std::vector<char> name(text.size() + 1), key(text.size() + 1), value(text.size() + 1);
        iniClassifyLine(0, text.c_str(), name.data(), key.data(), value.data());
        return name.data();
    }

    // A part joined into the run of the part 1 at earlierLine: a part of
    // another key, or one out of order, is worth a word.
    void join(const IniScanEvent &event) {
        joinedLines_.insert(event.line);
        const auto found = parts_.find(event.line);
        if (found == parts_.end()) return;
        const PartLine &part = found->second;
        int &previous = runPart_.try_emplace(event.earlierLine, 1).first->second;
        if (nameForm(part.base, caseSensitive_) != nameForm(event.earlierKey, caseSensitive_))
            add(event.line, "split-key",
                "key " + quoted(part.key) + " is joined into " + quoted(event.earlierKey) +
                    ", the key of the part 1 before it");
        else if (part.number != previous + 1)
            add(event.line, "split-key",
                "part " + std::to_string(part.number) + " of " + quoted(part.base) + " follows part " +
                    std::to_string(previous) + "; parts are joined in the order of their lines");
        previous = part.number;
    }

    // After joining, a run's key that another key of the section already is.
    void merge(const IniScanEvent &event) {
        const bool laterRun = isRun(event.line);
        const bool earlierRun = isRun(event.earlierLine);
        if (laterRun == earlierRun) return;
        const int plainLine = laterRun ? event.earlierLine : event.line;
        const int runLine = laterRun ? event.line : event.earlierLine;
        const char *plainKey = laterRun ? event.earlierKey : event.key;
        add(plainLine, "split-key",
            "key " + quoted(plainKey) + " is also the key that the parts from line " + std::to_string(runLine) +
                " join into; the later value wins");
    }

    bool isRun(int line) const {
        const auto found = parts_.find(line);
        return found != parts_.end() && found->second.number == 1;
    }

    static int firstOf(const std::map<int, int> &firsts, int line) {
        const auto found = firsts.find(line);
        return found != firsts.end() ? found->second : line;
    }

    struct PartLine {
        int32_t number;
        std::string base;
        std::string key;
    };

    bool caseSensitive_;
    std::vector<Finding> &out_;
    std::map<int, PartLine> parts_;   // key lines that are continuation parts, by line
    std::set<int> joinedLines_;       // parts that a run took
    std::map<int, int> runPart_;      // the last part joined into the run of each part 1's line
    std::map<int, int> headerFirst_;  // a repeated header's line: the line of the first
    std::map<int, int> keyFirst_;     // a repeated key line: the line of the first
    Drops drops_;
};

// Loads path into file, telling linter what the reader did. INI_OK or the library's code.
int scan(const std::string &path, const ReaderSettings &settings, Linter &linter, Document &file) {
    file = newDocument(settings);
    if (!file) return INI_ERR_NOMEM;
    return iniScanFile(file.get(), path.c_str(), Linter::told, &linter);
}

// The smallest number of single-character edits between two names, letter case aside.
std::size_t distance(const std::string &a, const std::string &b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const bool same = std::toupper(static_cast<unsigned char>(a[i - 1])) ==
                              std::toupper(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Keys of each host section (the sections named by the keys of "Hosts")
// that the defaults' AllHosts_ lacks, with the closest key it has.
int checkAgainst(IniFile *file, const std::string &defaultsPath, const ReaderSettings &settings, Linter &linter,
                 std::string &error) {
    Document defaults;
    int result = loadDocument(defaultsPath, settings, defaults);
    if (result < 0) {
        error = failure("cannot load defaults", defaultsPath, result);
        return result;
    }
    IniSection *known = iniFindSection(defaults.get(), confAllHostsSection);
    if (known == nullptr) {
        error = "defaults " + defaultsPath + " have no section " + confAllHostsSection + " to check host keys against";
        return INI_ERR_INVALID;
    }
    std::vector<std::string> knownKeys;
    for (int i = 1; i <= iniListCount(known->items); ++i) {
        IniItem *item = nullptr;
        iniListGet(known->items, i, &item);
        knownKeys.push_back(item->key);
    }
    const int hosts = iniItemCount(file, confHostsSection);
    for (int h = 1; h <= hosts; ++h) {
        const std::string hostId = iniItemAt(file, confHostsSection, h);
        IniSection *host = iniFindSection(file, hostId.c_str());
        if (host == nullptr) continue;
        for (int i = 1; i <= iniListCount(host->items); ++i) {
            IniItem *item = nullptr;
            iniListGet(host->items, i, &item);
            if (iniFindItem(known, file->caseSensitive, item->key) != nullptr) continue;
            std::string message = "key " + quoted(item->key) + " of host " + quoted(hostId) + " is not in " +
                                  confAllHostsSection + " of " + defaultsPath;
            const std::string key = item->key;
            std::size_t best = std::max<std::size_t>(1, key.size() / 3) + 1;
            std::string suggestion;
            for (const std::string &candidate : knownKeys) {
                const std::size_t d = distance(key, candidate);
                if (d < best) {
                    best = d;
                    suggestion = candidate;
                }
            }
            if (!suggestion.empty()) message += "; did you mean " + quoted(suggestion) + "?";
            linter.add(item->line, "unknown-host-key", message);
        }
    }
    return 0;
}

}  // namespace

int lintFile(const std::string &path, const std::string &defaultsPath, const ReaderSettings &settings,
             std::vector<Finding> &out, std::string &error) {
    Linter linter(settings, out);
    Document file;
    int result = scan(path, settings, linter, file);
    if (result < 0) {
        out.clear();
        error = failure("cannot load", path, result);
        return result;
    }
    linter.finish();
    if (!defaultsPath.empty()) {
        result = checkAgainst(file.get(), defaultsPath, settings, linter, error);
        if (result < 0) return result;
    }
    std::stable_sort(out.begin(), out.end(), [](const Finding &a, const Finding &b) { return a.line < b.line; });
    return 0;
}

int countDrops(const std::string &path, const ReaderSettings &settings, Drops &out, std::string &error) {
    std::vector<Finding> findings;
    Linter linter(settings, findings);
    Document file;
    const int result = scan(path, settings, linter, file);
    if (result < 0) {
        error = failure("cannot read", path, result);
        return result;
    }
    out = linter.drops();
    return 0;
}

}  // namespace qxini_tool
