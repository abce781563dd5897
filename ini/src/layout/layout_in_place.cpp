// The quick edit of a layout save: when all the document did since its base
// is to give keys new values, add keys to sections the text has and remove
// keys, the lines of those keys are respelled or dropped where they stand
// and the new keys follow the last key line of their section, as the whole
// edit would place them; nothing else is looked at. The lines are cut and
// classified as the reader cuts and classifies them; the caller still checks
// that the result reads as the document, and falls back to the whole edit
// when it does not.
#include <algorithm>
#include <limits>
#include <new>

#include "core/format.h"
#include "document/edit_log.h"
#include "document/records.h"
#include "layout/key_line.h"
#include "layout/layout.h"
#include "layout/text_reader.h"
#include "reading/continuation_key.h"
#include "reading/line_source.h"
#include "writing/value_form.h"

namespace qxini::layout {
namespace {

// A line as the scan keeps it, with what the writer of new lines after it
// (or of the lines around it, when it goes) needs to know of the line that
// follows it.
struct SeenLine {
    bool known = false;
    std::size_t index = 0;  // among the text's lines
    Line line;
    std::string_view content;  // in the text
    bool nextKnown = false;
    std::size_t nextLength = 0;
    std::string_view nextBreak;
};

// A key the document changed: a new value for the key on one line of the
// text, a key the text lacks, or a key the document no longer has.
struct Change {
    std::string_view key;
    const IniItem *item = nullptr;  // none for a removed key
    bool added = false;
    bool found = false;  // its line, for a new value or a removal
    SeenLine seen;
    std::string_view previousBreak;  // of the line before a removed one
};

struct ChangedSection {
    const IniSection *record = nullptr;              // the document's
    FoldedMap<int> keys = foldedMap<int>(4, false);  // key -> index into the changes
    bool adds = false;
    bool seen = false;  // the text has a header of it
    SeenLine lastKey;   // new keys follow its last key line, else its last header
    SeenLine lastHeader;
};

// Writes each stretch of text as its bytes, the stretches in order and
// apart. A few go in where the text lies, which
// takes no second text of its size; many make the text anew. When memory
// runs out (std::bad_alloc) the text is as it was.
void spliceIn(Text &text, const Vector<Splice> &stretches) {
    constexpr std::size_t fewStretches = 4;
    std::size_t size = text.size();
    for (const Splice &stretch : stretches) size = size - stretch.length + stretch.bytes.size();
    if (stretches.size() <= fewStretches) {
        // Room for the largest the text grows to on the way, taken first.
        std::size_t now = text.size();
        std::size_t largest = now;
        for (std::size_t i = stretches.size(); i-- > 0;) {
            now = now - stretches[i].length + stretches[i].bytes.size();
            largest = std::max(largest, now);
        }
        text.reserve(largest);
        // From the last, so that the places of the earlier ones stay.
        for (std::size_t i = stretches.size(); i-- > 0;)
            text.replace(stretches[i].at, stretches[i].length, stretches[i].bytes);
        return;
    }
    Text made;
    made.reserve(size);
    std::size_t copied = 0;
    for (const Splice &stretch : stretches) {
        made.append(view(text).substr(copied, stretch.at - copied));
        made += stretch.bytes;
        copied = stretch.at + stretch.length;
    }
    made.append(view(text).substr(copied));
    text.swap(made);
}

class InPlace {
public:
    InPlace(IniFile *file, std::string_view text)
        : file_(file),
          text_(text),
          caseSensitive_(file->caseSensitive != 0),
          sections_(foldedMap<int>(8, caseSensitive_)) {}

    int run(Text &text, Splices &splices) {
        // The lookups below would make the sections they find `current`; a
        // save leaves the caller's document as it was, also when memory runs
        // out among them.
        struct KeepCurrent {
            IniFile *file;
            IniSection *current;
            ~KeepCurrent() { file->current = current; }
        } keep{file_, file_->current};
        if (!collect()) return 1;
        splices.clear();
        if (changes_.empty()) return 0;
        const int scanned = scan();
        if (scanned != 0) return scanned;
        Splices pieces;
        if (!respell(pieces) || !addKeys(pieces)) return 1;
        return write(pieces, text, splices);
    }

private:
    // The changes the log names: new values of keys that were there at the
    // base, keys added since and keys removed; false for any other change (a
    // removed section).
    bool collect() {
        if (file_->uniqueNames == 0) return false;
        const EditLog *log = blockOf(file_)->log;
        if (log == nullptr) return true;
        if (!log->removedSections.empty()) return false;
        for (const LoggedKey &logged : log->keys) {
            const std::string_view name = view(logged.section);
            // The section of keys before any header shares its name with a
            // header of that name; the whole edit sorts that out.
            if (name.empty() || name == noHeaderSectionName) return false;
            const IniSection *section = iniFindSection(file_, logged.section.c_str());
            if (section == nullptr) return false;
            const IniItem *item = iniFindItem(section, file_->caseSensitive, logged.key.c_str());
            if (item != nullptr && item->key == nullptr) return false;
            if (item == nullptr && !logged.existed) continue;
            const std::string_view value = item != nullptr && item->value != nullptr ? item->value : "";
            if (item != nullptr && logged.existed && value == view(logged.value)) continue;
            // New keys are placed as a sorted section places them.
            if (!logged.existed && section->sorted == 0) return false;
            auto [at, added] = sections_.try_emplace(name, static_cast<int>(changed_.size()));
            if (added) {
                ChangedSection fresh;
                fresh.record = section;
                fresh.keys = foldedMap<int>(4, caseSensitive_);
                changed_.push_back(std::move(fresh));
            }
            ChangedSection &changed = changed_[static_cast<std::size_t>(at->second)];
            const std::string_view key = item != nullptr ? std::string_view(item->key) : view(logged.key);
            if (!changed.keys.try_emplace(key, static_cast<int>(changes_.size())).second) return false;
            changed.adds = changed.adds || !logged.existed;
            Change change;
            change.key = key;
            change.item = item;
            change.added = !logged.existed;
            changes_.push_back(change);
        }
        return true;
    }

    // Finds the line of each new value and removed key and where each
    // section's new keys go: 0, 1 when a changed key has no line or more than
    // one, a key has continuation parts, a new key's section has no header,
    // removed lines lie too close (see apart) or a line is too long for the
    // whole edit to take (which then says so), or a negative code.
    int scan() {
        const std::size_t bom = markLength(text_);
        MemorySource source{text_.substr(bom)};
        Reader reader = memoryReader(source);
        if (!reader) return INI_ERR_NOMEM;
        LineSource lines(reader.get(), textBlockBytes);
        const bool colon = (file_->parseFlags & INI_PARSE_COLON) != 0;
        const bool hash = (file_->parseFlags & INI_PARSE_HASH_COMMENTS) != 0;
        const bool emptyValues = (file_->parseFlags & INI_PARSE_EMPTY_VALUES) != 0;
        ChangedSection *open = nullptr;
        bool headerSeen = false;
        bool any = false;
        std::size_t lastEnd = 0;
        for (index_ = 0;; ++index_) {
            std::string_view content;
            const int next = lines.next(&content);
            if (next < 0) return next;
            if (next == 0) break;
            const std::size_t start = bom + lines.lineStart(content.size());
            if (content.size() > std::numeric_limits<std::uint32_t>::max()) return 1;
            const std::string_view previousBreak = any ? text_.substr(lastEnd, start - lastEnd) : std::string_view();
            if (any) {
                if (previousBreak.size() > std::numeric_limits<std::uint8_t>::max()) return 1;
                endOfLine(lastEnd, start);
            }
            any = true;
            lastEnd = start + content.size();
            // The line as the source hands it out lasts until the next one;
            // the same bytes lie in the text.
            const std::string_view here = text_.substr(start, content.size());
            const LineParts parts = classifyLine(colon, here, hash);
            if (waiting_ != nullptr) {
                waiting_->nextKnown = true;
                waiting_->nextLength = here.size();
                waitingBreak_ = waiting_;
                waiting_ = nullptr;
            }
            // A key line before any header is taken only in colon mode.
            if (!styleLine_.known && parts.kind == INI_LINE_KEY && (headerSeen || colon))
                remember(styleLine_, start, here, parts, false);
            if (parts.kind == INI_LINE_SECTION) {
                headerSeen = true;
                const auto found = sections_.find(parts.name);
                open = found == sections_.end() ? nullptr : &changed_[static_cast<std::size_t>(found->second)];
                if (open != nullptr) {
                    open->seen = true;
                    remember(open->lastHeader, start, here, parts, open->adds);
                }
                continue;
            }
            const bool key = parts.kind == INI_LINE_KEY || (parts.kind == INI_LINE_EMPTY_VALUE && emptyValues);
            if (!key || open == nullptr) continue;
            remember(open->lastKey, start, here, parts, open->adds);
            const std::string_view name = parts.key;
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
            if (change.added || change.found) return 1;
            change.found = true;
            const bool removed = change.item == nullptr;
            remember(change.seen, start, here, parts, removed);
            change.previousBreak = previousBreak;
        }
        if (any) {
            if (text_.size() - lastEnd > std::numeric_limits<std::uint8_t>::max()) return 1;
            endOfLine(lastEnd, text_.size());
        }
        for (const Change &change : changes_)
            if (!change.added && !change.found) return 1;
        for (const ChangedSection &section : changed_)
            if (section.adds && !section.seen) return 1;
        return apart() ? 0 : 1;
    }

    // Whether no removed line lies next to another or next to a line new
    // keys follow: around those the whole edit weighs more than one line. A
    // removed line follows its section's header, so it is never the first.
    bool apart() const {
        Vector<std::size_t> removed;
        for (const Change &change : changes_)
            if (change.item == nullptr) removed.push_back(change.seen.index);
        if (removed.empty()) return true;
        std::sort(removed.begin(), removed.end());
        if (removed.front() == 0) return false;
        for (std::size_t i = 1; i < removed.size(); ++i)
            if (removed[i] == removed[i - 1] + 1) return false;
        for (const ChangedSection &section : changed_) {
            if (!section.adds) continue;
            const std::size_t anchor = (section.lastKey.known ? section.lastKey : section.lastHeader).index;
            const auto near = std::lower_bound(removed.begin(), removed.end(), anchor == 0 ? 0 : anchor - 1);
            if (near != removed.end() && *near <= anchor + 1) return false;
        }
        return true;
    }

    // The break of the line that ended at end runs to next (the start of the
    // next line, or the end of the text).
    void endOfLine(std::size_t end, std::size_t next) {
        const std::string_view lineBreak = text_.substr(end, next - end);
        if (firstBreak_.empty() && !lineBreak.empty()) firstBreak_ = lineBreak;
        if (waitingBreak_ != nullptr) {
            waitingBreak_->nextBreak = lineBreak;
            waitingBreak_ = nullptr;
        }
        if (breakOf_ != nullptr) {
            breakOf_->line.breakLength = static_cast<std::uint8_t>(lineBreak.size());
            breakOf_ = nullptr;
        }
    }

    // Keeps a line in seen; one that new keys may follow waits to learn its
    // break and the line after it.
    void remember(SeenLine &seen, std::size_t start, std::string_view content, const LineParts &parts, bool anchor) {
        seen = SeenLine();
        seen.known = true;
        seen.index = index_;
        seen.content = content;
        seen.line.start = start;
        seen.line.length = static_cast<std::uint32_t>(content.size());
        if (parts.kind != INI_LINE_SECTION) locateKey(parts, content, seen.line);
        if (anchor) {
            waiting_ = &seen;
            breakOf_ = &seen;
        }
    }

    // The respelled line of each new value: false when a value takes more
    // than its line.
    bool respell(Splices &pieces) const {
        for (const Change &change : changes_) {
            if (change.added) continue;
            if (change.item == nullptr) {
                pieces.push_back(removal(change));
                continue;
            }
            const IniItem *item = change.item;
            const std::string_view value = item->value != nullptr ? item->value : "";
            const int quote = valueQuote(value, item->quote, file_->parseFlags);
            if (quote < 0) return false;
            const Line &line = change.seen.line;
            const std::string_view content = change.seen.content;
            // The line may already give that value (the reading options
            // changed since the load, or the value was put in by hand): the
            // whole edit leaves such a line alone.
            int32_t stripped = 0;
            if (unquoted(content.substr(line.valueStart, line.valueEnd - line.valueStart), file_->parseFlags,
                         &stripped) == value)
                continue;
            const std::string_view spelled = content.substr(line.keyStart, line.keyEnd - line.keyStart);
            if (!fitsOneLine(file_, styleOf(line, content), spelled, value, quote)) return false;
            pieces.push_back(Splice{line.start, line.length,
                                    changedLine(file_, line, content, nullptr, view(quoted(value, quote)))});
        }
        return true;
    }

    // A removed key's line and its break go; the line after it then follows
    // the break before it (see breakNeedsItsHalf).
    Splice removal(const Change &change) const {
        const SeenLine &gone = change.seen;
        Splice piece{gone.line.start, gone.line.breakEnd() - gone.line.start, Text()};
        if (gone.nextKnown && breakNeedsItsHalf(change.previousBreak, gone.nextLength, gone.nextBreak))
            piece.bytes += gone.nextBreak.front();
        return piece;
    }

    // Each section's new keys, in the document's order, as lines after its
    // last key line (spelled like it) or, without one, after its last header
    // (spelled like the file's first key line): false when one takes more
    // than a line.
    bool addKeys(Splices &pieces) const {
        const std::string_view newline = newLineBreak(firstBreak_);
        for (const ChangedSection &section : changed_) {
            if (!section.adds) continue;
            const SeenLine &anchor = section.lastKey.known ? section.lastKey : section.lastHeader;
            const Style style = section.lastKey.known ? styleOf(anchor.line, anchor.content)
                                : styleLine_.known    ? styleOf(styleLine_.line, styleLine_.content)
                                                      : writerStyle(file_);
            Text lines;
            // The last line of the text gets a break once lines follow it.
            if (anchor.line.breakLength == 0) lines += newline;
            const int count = iniListCount(section.record->items);
            for (int position = 1; position <= count; ++position) {
                IniItem *item = nullptr;
                iniListGet(section.record->items, position, &item);
                if (item == nullptr || item->key == nullptr) continue;
                const auto found = section.keys.find(item->key);
                if (found == section.keys.end() || !changes_[static_cast<std::size_t>(found->second)].added) continue;
                const std::string_view value = item->value != nullptr ? item->value : "";
                const int quote = valueQuote(value, item->quote, file_->parseFlags);
                if (quote < 0 || !fitsOneLine(file_, style, item->key, value, quote)) return false;
                lines += newLine(file_, style, item->key, value, quote);
                lines += newline;
            }
            // The line after the anchor now follows the last new one.
            if (anchor.nextKnown && breakNeedsItsHalf(newline, anchor.nextLength, anchor.nextBreak))
                lines += anchor.nextBreak.front();
            const std::size_t at = anchor.line.breakEnd();
            pieces.push_back(Splice{at, 0, std::move(lines)});
        }
        return true;
    }

    // The pieces written into the text, with what each replaced in splices:
    // 0, or 1 (the text unchanged) when two overlap. What they replace is kept
    // first, so that running out of memory leaves the text as it was.
    int write(Splices &pieces, Text &text, Splices &splices) const {
        std::sort(pieces.begin(), pieces.end(),
                  [](const Splice &a, const Splice &b) { return a.at != b.at ? a.at < b.at : a.length < b.length; });
        splices.clear();
        std::size_t copied = 0;
        std::ptrdiff_t shift = 0;  // how far the edits before a piece moved it
        for (const Splice &piece : pieces) {
            if (piece.at < copied) return 1;
            const std::size_t at = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(piece.at) + shift);
            splices.push_back(Splice{at, piece.bytes.size(), Text(text_.substr(piece.at, piece.length))});
            shift += static_cast<std::ptrdiff_t>(piece.bytes.size()) - static_cast<std::ptrdiff_t>(piece.length);
            copied = piece.at + piece.length;
        }
        spliceIn(text, pieces);
        return 0;
    }

    IniFile *file_;
    std::string_view text_;
    bool caseSensitive_;
    FoldedMap<int> sections_;  // section name -> index into changed_
    Vector<ChangedSection> changed_;
    Vector<Change> changes_;
    std::string_view firstBreak_;       // the first line break of the text
    SeenLine styleLine_;                // the text's first key line with a value
    SeenLine *waiting_ = nullptr;       // a line new keys may follow, waiting for the next line
    SeenLine *waitingBreak_ = nullptr;  // ...and for the next line's break
    SeenLine *breakOf_ = nullptr;       // ...and for its own break
    std::size_t index_ = 0;             // of the line being scanned
};

}  // namespace

int editInPlace(IniFile *file, Text &text, Splices &splices) {
    try {
        return InPlace(file, view(text)).run(text, splices);
    } catch (const std::bad_alloc &) {
        return INI_ERR_NOMEM;
    }
}

int unsplice(Text &text, const Splices &splices) {
    try {
        spliceIn(text, splices);
        return 0;
    } catch (const std::bad_alloc &) {
        return INI_ERR_NOMEM;
    }
}

}  // namespace qxini::layout
