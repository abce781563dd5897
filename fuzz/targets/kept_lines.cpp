// Which lines of the original text belong to an edit, found from the text
// itself: an item's `line` keeps one line of it only (the first part of a
// continuation run, the last of a repeated key), so each line is classified
// as the reader does and owned by the names it can stand for.
#include "kept_lines.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "fuzz_input.h"

namespace qxfuzz {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

struct TextSource {
    std::string_view text;
};

int fillFromText(void *source, int capacity, int *bytesRead, char *buffer) {
    auto *from = static_cast<TextSource *>(source);
    const std::size_t n = std::min(static_cast<std::size_t>(capacity), from->text.size());
    std::memcpy(buffer, from->text.data(), n);
    from->text.remove_prefix(n);
    *bytesRead = static_cast<int>(n);
    return 0;
}

struct ReaderDeleter {
    void operator()(IniLineReader *reader) const { iniLineReaderDestroy(reader); }
};

// The key before a " Line" and digits that end it (the last such " Line", as
// the reader takes it, or the first, as the older rule did), with the part
// number; none when the key is no part. The range of the number is not
// checked: a key taken for a part too many owns a line too many, never too few.
struct Part {
    std::string base;
    bool first = false;
};
std::optional<Part> partOf(std::string_view key, bool lastMarker) {
    const std::size_t at = lastMarker ? key.rfind(" Line") : key.find(" Line");
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view digits = key.substr(at + 5);
    if (digits.empty()) return std::nullopt;
    unsigned long long number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        number = std::min<unsigned long long>(number * 10 + static_cast<unsigned>(c - '0'), 1ULL << 40);
    }
    return Part{std::string(key.substr(0, at)), number == 1};
}

}  // namespace

std::vector<std::string> readerLines(std::string_view text) {
    if (text.substr(0, byteOrderMark.size()) == byteOrderMark) text.remove_prefix(byteOrderMark.size());
    TextSource source{text};
    std::unique_ptr<IniLineReader, ReaderDeleter> reader(iniLineReaderCreate(nullptr));
    if (!reader) fail("iniLineReaderCreate failed");
    reader->source = &source;
    reader->fill = fillFromText;
    std::vector<std::string> lines;
    std::string line;
    char piece[1025];
    for (;;) {
        int atEnd = 0;
        int lineEnded = 0;
        if (iniReadLine(reader.get(), piece, sizeof piece - 1, &atEnd, &lineEnded) != 0) fail("iniReadLine failed");
        if (atEnd != 0) break;
        line += piece;
        if (lineEnded != 0) {
            lines.push_back(std::move(line));
            line.clear();
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

std::vector<std::string> linesToKeep(const IniFile *file, std::string_view original, const std::vector<Edit> &applied) {
    // Names in the form in which the document's comparator finds them equal.
    const auto form = [file](std::string_view name) {
        std::string out(trimmed(name));
        if (file->caseSensitive == 0)
            for (char &c : out) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        return out;
    };
    std::set<std::pair<std::string, std::string>> editedKeys;
    std::set<std::string> removedSections;
    for (const Edit &edit : applied) {
        if (edit.kind == EditKind::removeSection)
            removedSections.insert(form(edit.section));
        else
            editedKeys.emplace(form(edit.section), form(edit.key));
    }

    const bool colonMode = (file->parseFlags & INI_PARSE_COLON) != 0;
    const bool hashComments = (file->parseFlags & INI_PARSE_HASH_COMMENTS) != 0;
    const bool emptyValues = (file->parseFlags & INI_PARSE_EMPTY_VALUES) != 0;
    const std::vector<std::string> lines = readerLines(original);
    std::vector<int> kinds(lines.size(), INI_LINE_INVALID);
    std::vector<bool> owned(lines.size(), false);
    // Keys before any header are items of "(null)" in colon mode and of no
    // section otherwise (the reader drops them, so they are lines to keep).
    std::optional<std::string> section;
    if (colonMode) section = form("(null)");
    // The base key of the continuation run open in each section: its later
    // parts are joined into it whatever their own base keys.
    std::map<std::string, std::string> openRuns;
    std::map<std::string, std::set<std::string>> keysSeen;  // keys that are no part, per section
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        const std::string_view start = trimmed(line);
        std::vector<char> name(line.size() + 1), key(line.size() + 1), value(line.size() + 1);
        int kind = INI_LINE_COMMENT;
        if (!(hashComments && !start.empty() && start.front() == '#'))
            kind = iniClassifyLine(colonMode ? 1 : 0, line.c_str(), name.data(), key.data(), value.data());
        kinds[i] = kind;
        if (kind == INI_LINE_SECTION) section = form(name.data());
        if (section && removedSections.count(*section) != 0) owned[i] = true;
        if ((kind != INI_LINE_KEY && kind != INI_LINE_EMPTY_VALUE) || !section) continue;
        // A key line without a value belongs to its key too, though the reader
        // skips it without INI_PARSE_EMPTY_VALUES: a save may well give it the
        // value that the key now has.
        const std::string_view keyText = key.data();
        std::vector<std::string> names{form(keyText)};
        const std::optional<Part> last = partOf(keyText, true);
        const std::optional<Part> first = partOf(keyText, false);
        if (last) names.push_back(form(last->base));
        if (first) names.push_back(form(first->base));
        if (kind == INI_LINE_KEY || emptyValues) {
            if (!last) {
                // With uniqueNames a repeated key merges into its first item and
                // adds none, so the run around it goes on in the item list.
                const bool repeated = file->uniqueNames != 0 && keysSeen[*section].count(names[0]) != 0;
                if (!repeated) openRuns.erase(*section);
                keysSeen[*section].insert(names[0]);
            } else if (last->first) {
                openRuns[*section] = form(last->base);
            } else if (openRuns.count(*section) != 0) {
                names.push_back(openRuns[*section]);
            }
        }
        for (const std::string &candidate : names)
            if (editedKeys.count({*section, candidate}) != 0) owned[i] = true;
    }
    // A removed section takes the comment lines directly above its headers.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!owned[i] || kinds[i] != INI_LINE_SECTION) continue;
        for (std::size_t above = i; above > 0 && kinds[above - 1] == INI_LINE_COMMENT; --above) owned[above - 1] = true;
    }
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!owned[i]) kept.push_back(lines[i]);
    return kept;
}

long firstLineMissing(const std::vector<std::string> &kept, const std::vector<std::string> &saved) {
    std::size_t at = 0;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        while (at < saved.size() && saved[at] != kept[k]) ++at;
        if (at == saved.size()) return static_cast<long>(k);
        ++at;
    }
    return -1;
}

}  // namespace qxfuzz
