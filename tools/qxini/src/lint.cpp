// The lint reads the file twice through the library's public API: once as a
// document (which also refuses what the reader refuses), once line by line
// with the line reader and the classifier, to see what the document no
// longer shows: ignored lines, repeated names, how continuation lines join.
#include "lint.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>

namespace qxini_tool {
namespace {

constexpr const char *allHosts = "AllHosts_";
constexpr const char *hostsSection = "Hosts";
// The format's texts, from the library's header: the marker of a
// continuation key, the section that holds keys before any header, and the
// mark a load skips.
constexpr std::string_view continuationMarker = INI_CONTINUATION_MARKER;
constexpr const char *noHeaderSectionName = INI_NO_HEADER_SECTION;
constexpr std::string_view utf8ByteOrderMark = INI_UTF8_BOM;

struct StreamCloser {
    void operator()(std::FILE *stream) const { std::fclose(stream); }
};
struct ReaderCloser {
    void operator()(IniLineReader *reader) const { iniLineReaderDestroy(reader); }
};

std::string quoted(const std::string &text) { return "\"" + text + "\""; }

// The form under which names compare equal: upper case unless case counts.
std::string nameForm(const std::string &name, bool caseSensitive) {
    std::string form = name;
    if (!caseSensitive)
        for (char &c : form) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return form;
}

// A continuation key: " Line" then only digits (a number that fits 32 bits)
// after its last occurrence, as the reader takes it, so that "Command Line
// Line0001" is part 1 of "Command Line". The part number, or 0 when it is none.
long partNumber(const std::string &key, std::string *base) {
    const std::size_t at = key.rfind(continuationMarker);
    if (at == std::string::npos || at + continuationMarker.size() >= key.size()) return 0;
    const std::string digits = key.substr(at + continuationMarker.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return 0;
    if (digits.size() > 10) return 0;
    const long long number = std::stoll(digits);
    if (number > 2147483647LL) return 0;
    if (base != nullptr) *base = key.substr(0, at);
    return number == 0 ? -1 : static_cast<long>(number);  // part 0 is a part other than 1
}

struct KeyLine {
    std::string key;
    int line;
};
struct SectionLines {
    std::string name;
    int header = 0;
    std::vector<KeyLine> keys;  // first occurrences, in the reader's list order
    std::map<std::string, int> firstLine;
};

class Linter {
public:
    Linter(const ReaderSettings &settings, std::vector<Finding> &out)
        : settings_(settings), caseSensitive_(settings.caseSensitive), out_(out) {}

    void add(int line, const char *kind, std::string message) { out_.push_back({line, kind, std::move(message)}); }

    void line(int number, const std::string &content) {
        const std::string trimmed = trim(content);
        // The line classifier of the public API knows ";" comments alone.
        if (settings_.hashComments && !trimmed.empty() && trimmed[0] == '#') {
            ++drops_.comments;
            return;
        }
        std::vector<char> name(content.size() + 1), key(content.size() + 1), value(content.size() + 1);
        int kind = iniClassifyLine(settings_.colon ? 1 : 0, content.c_str(), name.data(), key.data(), value.data());
        if (kind == INI_LINE_COMMENT) {
            ++drops_.comments;
            return;
        }
        if (kind == INI_LINE_EMPTY_VALUE && !settings_.emptyValues) {
            ++drops_.ignoredLines;
            add(number, "ignored-line",
                "key " + quoted(key.data()) + " has no value and is ignored (--empty-values keeps it)");
            return;
        }
        if (kind == INI_LINE_INVALID) {
            if (trimmed.empty()) return;
            ++drops_.ignoredLines;
            add(number, "ignored-line",
                trimmed[0] == '[' ? "line ignored: a section header needs a name and a closing \"]\""
                : trimmed[0] == '#'
                    ? "line ignored: it is neither a comment, a section header nor a key line (--hash-comments reads "
                      "it as a comment)"
                    : "line ignored: it is neither a comment, a section header nor a key line");
            return;
        }
        if (kind == INI_LINE_SECTION) return header(number, name.data());
        if (kind == INI_LINE_KEY || kind == INI_LINE_EMPTY_VALUE) keyLine(number, key.data());
    }

    void finish() {
        for (const SectionLines &section : sections_) checkRuns(section);
    }

    const Drops &drops() const { return drops_; }

private:
    static std::string trim(const std::string &text) {
        std::size_t start = 0;
        std::size_t end = text.size();
        while (start < end && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
        while (end > start && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
        return text.substr(start, end - start);
    }

    void header(int number, const std::string &name) {
        const std::string form = nameForm(name, caseSensitive_);
        auto found = sectionIndex_.find(form);
        if (found != sectionIndex_.end()) {
            ++drops_.repeatedSections;
            add(number, "repeated-section",
                "section " + quoted(name) + " appears again (first at line " +
                    std::to_string(sections_[found->second].header) + "); its keys are merged into it");
            open_ = static_cast<int>(found->second);
            return;
        }
        sections_.push_back({name, number, {}, {}});
        open_ = static_cast<int>(sections_.size()) - 1;
        sectionIndex_[form] = sections_.size() - 1;
    }

    void keyLine(int number, const std::string &key) {
        if (open_ < 0) {
            if (!settings_.colon) {
                ++drops_.keysBeforeSections;
                add(number, "ignored-line", "key " + quoted(key) + " comes before any section header and is ignored");
                return;
            }
            header(-1, noHeaderSectionName);
        }
        SectionLines &section = sections_[open_];
        const std::string form = nameForm(key, caseSensitive_);
        auto found = section.firstLine.find(form);
        if (found != section.firstLine.end()) {
            ++drops_.repeatedKeys;
            add(number, "repeated-key",
                "key " + quoted(key) + " of section " + quoted(section.name) + " appears again (first at line " +
                    std::to_string(found->second) + "); the later value wins");
            return;
        }
        section.firstLine[form] = number;
        section.keys.push_back({key, number});
    }

    // Runs as the reader joins them: a part 1 and the parts other than 1
    // that follow it directly in the section's list.
    void checkRuns(const SectionLines &section) {
        std::string runBase;
        long previousPart = 0;
        bool open = false;
        std::map<std::string, int> joined;
        for (const KeyLine &entry : section.keys) {
            std::string base;
            const long part = partNumber(entry.key, &base);
            if (part == 1) {
                open = true;
                runBase = base;
                previousPart = 1;
                joined.emplace(nameForm(base, caseSensitive_), entry.line);
                continue;
            }
            if (part == 0) {
                open = false;
                continue;
            }
            const long shown = part < 0 ? 0 : part;
            if (!open) {
                add(entry.line, "split-key",
                    "key " + quoted(entry.key) + " looks like part " + std::to_string(shown) + " of " + quoted(base) +
                        " but follows no part 1; it stays a key of its own");
                continue;
            }
            if (nameForm(base, caseSensitive_) != nameForm(runBase, caseSensitive_))
                add(entry.line, "split-key",
                    "key " + quoted(entry.key) + " is joined into " + quoted(runBase) +
                        ", the key of the part 1 before it");
            else if (shown != previousPart + 1)
                add(entry.line, "split-key",
                    "part " + std::to_string(shown) + " of " + quoted(base) + " follows part " +
                        std::to_string(previousPart) + "; parts are joined in the order of their lines");
            previousPart = shown;
        }
        for (const KeyLine &entry : section.keys) {
            if (partNumber(entry.key, nullptr) != 0) continue;
            auto found = joined.find(nameForm(entry.key, caseSensitive_));
            if (found != joined.end())
                add(entry.line, "split-key",
                    "key " + quoted(entry.key) + " is also the key that the parts from line " +
                        std::to_string(found->second) + " join into; the section holds it twice");
        }
    }

    const ReaderSettings &settings_;
    bool caseSensitive_;
    std::vector<Finding> &out_;
    std::vector<SectionLines> sections_;
    std::map<std::string, std::size_t> sectionIndex_;
    int open_ = -1;
    Drops drops_;
};

// Reads every line of path through the library's line reader. 0 or a code.
int readLines(const std::string &path, Linter &linter) {
    std::unique_ptr<std::FILE, StreamCloser> stream(std::fopen(path.c_str(), "rb"));
    if (!stream) return INI_ERR_OPEN_READ;
    char mark[utf8ByteOrderMark.size()] = {};
    const bool hasMark = std::fread(mark, 1, sizeof mark, stream.get()) == sizeof mark &&
                         std::string_view(mark, sizeof mark) == utf8ByteOrderMark;
    if (std::fseek(stream.get(), hasMark ? static_cast<long>(sizeof mark) : 0, SEEK_SET) != 0) return INI_ERR_SEEK;
    std::unique_ptr<IniLineReader, ReaderCloser> reader(iniLineReaderCreate(stream.get()));
    if (!reader) return INI_ERR_NOMEM;
    char piece[4096];
    for (;;) {
        std::string content;
        int atEnd = 0;
        int lineEnded = 0;
        while (!atEnd && !lineEnded) {
            const int result = iniReadLine(reader.get(), piece, static_cast<int>(sizeof piece - 1), &atEnd, &lineEnded);
            if (result < 0) return result;
            content += piece;
        }
        if (atEnd) return 0;
        linter.line(reader->lineCount, content);
    }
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
    IniSection *known = iniFindSection(defaults.get(), allHosts);
    if (known == nullptr) {
        error = "defaults " + defaultsPath + " have no section " + allHosts + " to check host keys against";
        return INI_ERR_INVALID;
    }
    std::vector<std::string> knownKeys;
    for (int i = 1; i <= iniListCount(known->items); ++i) {
        IniItem *item = nullptr;
        iniListGet(known->items, i, &item);
        knownKeys.push_back(item->key);
    }
    const int hosts = iniItemCount(file, hostsSection);
    for (int h = 1; h <= hosts; ++h) {
        const std::string hostId = iniItemAt(file, hostsSection, h);
        IniSection *host = iniFindSection(file, hostId.c_str());
        if (host == nullptr) continue;
        for (int i = 1; i <= iniListCount(host->items); ++i) {
            IniItem *item = nullptr;
            iniListGet(host->items, i, &item);
            if (iniFindItem(known, file->caseSensitive, item->key) != nullptr) continue;
            std::string message = "key " + quoted(item->key) + " of host " + quoted(hostId) + " is not in " + allHosts +
                                  " of " + defaultsPath;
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
    Document file;
    int result = loadDocument(path, settings, file);
    if (result < 0) {
        error = failure("cannot load", path, result);
        return result;
    }
    Linter linter(settings, out);
    result = readLines(path, linter);
    if (result < 0) {
        error = failure("cannot read", path, result);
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
    const int result = readLines(path, linter);
    if (result < 0) {
        error = failure("cannot read", path, result);
        return result;
    }
    out = linter.drops();
    return 0;
}

}  // namespace qxini_tool
