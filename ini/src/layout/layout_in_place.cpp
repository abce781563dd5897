// The quick edit of a layout save: when all the document did since its base
// is to give keys new values, and each such key lies on one line of the
// text, those lines are respelled where they stand and nothing else is
// looked at. The lines are cut and classified as the reader cuts and
// classifies them; the caller still checks that the result reads as the
// document, and falls back to the whole edit when it does not.
#include <algorithm>
#include <limits>
#include <new>

#include "core/format.h"
#include "document/edit_log.h"
#include "layout/key_line.h"
#include "layout/layout.h"
#include "layout/text_reader.h"
#include "reading/continuation_key.h"
#include "reading/line_source.h"
#include "writing/value_form.h"

namespace qxini::layout {
namespace {

// A key whose value the document changed, and the one line of the text
// that gives it.
struct Change {
    std::string_view key;
    const IniItem *item = nullptr;
    bool found = false;
    Line line;
    std::string_view content;
};

struct ChangedSection {
    FoldedMap<int> keys;  // key -> index into the changes
};

class InPlace {
public:
    InPlace(IniFile *file, std::string_view text)
        : file_(file),
          text_(text),
          caseSensitive_(file->caseSensitive != 0),
          sections_(foldedMap<int>(8, caseSensitive_)) {}

    int run(Text &out, Splices &splices) {
        if (!collect()) return 1;
        const int scanned = scan();
        if (scanned != 0) return scanned;
        return write(out, splices);
    }

private:
    // The changes the log names, each to a key that was there at the base
    // and still is; false for any other change (a new key, a removal).
    bool collect() {
        if (file_->uniqueNames == 0) return false;
        const EditLog *log = blockOf(file_)->log;
        if (log == nullptr) return true;
        if (!log->removedSections.empty()) return false;
        for (const LoggedKey &logged : log->keys) {
            const std::string_view section = view(logged.section);
            // The section of keys before any header shares its name with a
            // header of that name; the whole edit sorts that out.
            if (!logged.existed || section.empty() || section == noHeaderSectionName) return false;
            const IniItem *item =
                iniFindItem(iniFindSection(file_, logged.section.c_str()), file_->caseSensitive, logged.key.c_str());
            if (item == nullptr || item->key == nullptr) return false;
            const std::string_view value = item->value != nullptr ? item->value : "";
            if (value == view(logged.value)) continue;
            auto [at, added] = sections_.try_emplace(section, static_cast<int>(changed_.size()));
            if (added) changed_.push_back(ChangedSection{foldedMap<int>(4, caseSensitive_)});
            if (!changed_[static_cast<std::size_t>(at->second)].keys.try_emplace(item->key, changes_.size()).second)
                return false;
            Change change;
            change.key = item->key;
            change.item = item;
            changes_.push_back(change);
        }
        return true;
    }

    // Finds the line of each change: 0, 1 when a changed key has no line,
    // more than one, or continuation parts (or a line is too long for the
    // whole edit to take, which then says so), or a negative code.
    int scan() {
        if (changes_.empty()) return 0;
        const std::size_t bom = markLength(text_);
        MemorySource source{text_.substr(bom)};
        Reader reader = memoryReader(source);
        if (!reader) return INI_ERR_NOMEM;
        LineSource lines(reader.get(), textBlockBytes);
        const bool colon = (file_->parseFlags & INI_PARSE_COLON) != 0;
        const bool hash = (file_->parseFlags & INI_PARSE_HASH_COMMENTS) != 0;
        const bool emptyValues = (file_->parseFlags & INI_PARSE_EMPTY_VALUES) != 0;
        const ChangedSection *open = nullptr;
        bool first = true;
        std::size_t lastEnd = 0;
        for (;;) {
            std::string_view content;
            const int next = lines.next(&content);
            if (next < 0) return next;
            if (next == 0) break;
            const std::size_t start = bom + lines.lineStart(content.size());
            if (content.size() > std::numeric_limits<std::uint32_t>::max()) return 1;
            if (!first && start - lastEnd > std::numeric_limits<std::uint8_t>::max()) return 1;
            first = false;
            lastEnd = start + content.size();
            const LineParts parts = classifyLine(colon, content, hash);
            if (parts.kind == INI_LINE_SECTION) {
                const auto found = sections_.find(parts.name);
                open = found == sections_.end() ? nullptr : &changed_[static_cast<std::size_t>(found->second)];
                continue;
            }
            const bool key = parts.kind == INI_LINE_KEY || (parts.kind == INI_LINE_EMPTY_VALUE && emptyValues);
            if (!key || open == nullptr) continue;
            std::string_view name = parts.key;
            if (mayBeContinuationKey(name)) {
                const ContinuationKey part = parseContinuationKey(name);
                if (part.valid) {
                    if (open->keys.count(name.substr(0, part.baseLength)) != 0) return 1;
                    continue;
                }
            }
            const auto found = open->keys.find(name);
            if (found == open->keys.end()) continue;
            Change &change = changes_[static_cast<std::size_t>(found->second)];
            if (change.found) return 1;
            change.found = true;
            // The line as the source hands it out lasts until the next one;
            // the same bytes lie in the text.
            change.content = text_.substr(start, content.size());
            change.line.start = start;
            change.line.length = static_cast<std::uint32_t>(content.size());
            locateKey(parts, content, change.line);
        }
        if (text_.size() - lastEnd > std::numeric_limits<std::uint8_t>::max()) return 1;
        for (const Change &change : changes_)
            if (!change.found) return 1;
        return 0;
    }

    // The text with each changed line respelled: 0, 1 when a value takes
    // more than its line, or INI_ERR_NOMEM.
    int write(Text &out, Splices &splices) {
        Vector<Change *> order;
        for (Change &change : changes_) order.push_back(&change);
        std::sort(order.begin(), order.end(),
                  [](const Change *a, const Change *b) { return a->line.start < b->line.start; });
        Vector<Text> respelled;
        std::size_t size = text_.size();
        for (const Change *change : order) {
            const IniItem *item = change->item;
            const std::string_view value = item->value != nullptr ? item->value : "";
            const int quote = valueQuote(value, item->quote, file_->parseFlags);
            if (quote < 0) return 1;
            const Line &line = change->line;
            const std::string_view spelled = change->content.substr(line.keyStart, line.keyEnd - line.keyStart);
            if (!fitsOneLine(file_, styleOf(line, change->content), spelled, value, quote)) return 1;
            respelled.push_back(changedLine(file_, line, change->content, nullptr, view(quoted(value, quote))));
            size = size - line.length + respelled.back().size();
        }
        out.clear();
        out.reserve(size);
        splices.clear();
        std::size_t copied = 0;
        for (std::size_t i = 0; i < order.size(); ++i) {
            const Line &line = order[i]->line;
            out.append(text_.substr(copied, line.start - copied));
            splices.push_back(Splice{out.size(), respelled[i].size(), Text(order[i]->content)});
            out += respelled[i];
            copied = line.end();
        }
        out.append(text_.substr(copied));
        return 0;
    }

    IniFile *file_;
    std::string_view text_;
    bool caseSensitive_;
    FoldedMap<int> sections_;  // section name -> index into changed_
    Vector<ChangedSection> changed_;
    Vector<Change> changes_;
};

}  // namespace

int editInPlace(IniFile *file, std::string_view text, Text &out, Splices &splices) {
    try {
        return InPlace(file, text).run(out, splices);
    } catch (const std::bad_alloc &) {
        return INI_ERR_NOMEM;
    }
}

int unsplice(std::string_view edited, const Splices &splices, Text &out) {
    try {
        out.clear();
        std::size_t size = edited.size();
        for (const Splice &splice : splices) size = size - splice.length + splice.original.size();
        out.reserve(size);
        std::size_t copied = 0;
        for (const Splice &splice : splices) {
            out.append(edited.substr(copied, splice.at - copied));
            out += splice.original;
            copied = splice.at + splice.length;
        }
        out.append(edited.substr(copied));
        return 0;
    } catch (const std::bad_alloc &) {
        return INI_ERR_NOMEM;
    }
}

}  // namespace qxini::layout
