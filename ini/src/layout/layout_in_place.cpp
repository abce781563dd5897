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
    Text content;  // a copy: a line read from a file lasts only until the next one
    bool nextKnown = false;
    std::size_t nextLength = 0;
    Stretch nextBreakAt;
    Text nextBreak;  // fetched once the scan is done
};

// A key the document changed: a new value for the key on one line of the
// text, a key the text lacks, or a key the document no longer has.
struct Change {
    std::string_view key;
    const IniItem *item = nullptr;  // none for a removed key
    bool added = false;
    bool found = false;  // its line, for a new value or a removal
    SeenLine seen;
    Stretch previousBreakAt;  // of the line before a removed one
    Text previousBreak;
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

// A text in memory.
class TextInput final : public ScanInput {
public:
    explicit TextInput(std::string_view text)
        : ScanInput(markLength(text)), text_(text), source_{text.substr(markLength(text))} {
        readFrom(memoryReader(source_));
    }

    std::size_t size() const override { return text_.size(); }
    int fetch(const Stretch &stretch, Text &out) override {
        out.assign(text_.substr(stretch.at, stretch.length));
        return 0;
    }

private:
    std::string_view text_;
    MemorySource source_;
};

class InPlace {
public:
    InPlace(IniFile *file, ScanInput &input)
        : file_(file),
          input_(input),
          caseSensitive_(file->caseSensitive != 0),
          sections_(foldedMap<int>(8, caseSensitive_)) {}

    // Whether a key line of the text is a continuation part.
    bool sawParts() const { return sawParts_; }

    // The pieces that make the input's text read as the document, sorted by
    // where they go: 0, 1 when the whole edit is needed, or a negative code.
    int plan(Splices &pieces) {
        // The lookups below would make the sections they find `current`; a
        // save leaves the caller's document as it was, also when memory runs
        // out among them.
        struct KeepCurrent {
            IniFile *file;
            IniSection *current;
            ~KeepCurrent() { file->current = current; }
        } keep{file_, file_->current};
        if (!collect()) return 1;
        pieces.clear();
        if (changes_.empty()) return 0;
        int result = scan();
        if (result == 0) result = fetchBreaks();
        if (result != 0) return result;
        if (!respell(pieces) || !addKeys(pieces)) return 1;
        std::sort(pieces.begin(), pieces.end(),
                  [](const Splice &a, const Splice &b) { return a.at != b.at ? a.at < b.at : a.length < b.length; });
        std::size_t covered = 0;
        for (const Splice &piece : pieces) {
            if (piece.at < covered) return 1;  // two overlap
            covered = piece.at + piece.length;
        }
        return 0;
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
        const bool colon = (file_->parseFlags & INI_PARSE_COLON) != 0;
        const bool hash = (file_->parseFlags & INI_PARSE_HASH_COMMENTS) != 0;
        const bool emptyValues = (file_->parseFlags & INI_PARSE_EMPTY_VALUES) != 0;
        ChangedSection *open = nullptr;
        bool headerSeen = false;
        bool any = false;
        std::size_t lastEnd = 0;
        for (index_ = 0;; ++index_) {
            std::string_view here;
            std::size_t start = 0;
            const int next = input_.next(&here, &start);
            if (next < 0) return next;
            if (next == 0) break;
            if (here.size() > std::numeric_limits<std::uint32_t>::max()) return 1;
            const Stretch previousBreak = any ? Stretch{lastEnd, start - lastEnd} : Stretch{};
            if (any) {
                if (previousBreak.length > std::numeric_limits<std::uint8_t>::max()) return 1;
                endOfLine(lastEnd, start);
            }
            any = true;
            lastEnd = start + here.size();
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
            if (key && !sawParts_ && isContinuationKey(parts.key)) sawParts_ = true;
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
            change.previousBreakAt = previousBreak;
        }
        if (any) {
            if (input_.size() - lastEnd > std::numeric_limits<std::uint8_t>::max()) return 1;
            endOfLine(lastEnd, input_.size());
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
        const Stretch lineBreak{end, next - end};
        if (firstBreakAt_.length == 0 && lineBreak.length != 0) firstBreakAt_ = lineBreak;
        if (waitingBreak_ != nullptr) {
            waitingBreak_->nextBreakAt = lineBreak;
            waitingBreak_ = nullptr;
        }
        if (breakOf_ != nullptr) {
            breakOf_->line.breakLength = static_cast<std::uint8_t>(lineBreak.length);
            breakOf_ = nullptr;
        }
    }

    // The bytes of the breaks the pieces are made with, from the input, once
    // its lines have all been read: 0 or a negative code.
    int fetchBreaks() {
        int result = input_.fetch(firstBreakAt_, firstBreak_);
        for (Change &change : changes_) {
            if (result == 0) result = input_.fetch(change.previousBreakAt, change.previousBreak);
            if (result == 0) result = input_.fetch(change.seen.nextBreakAt, change.seen.nextBreak);
        }
        for (ChangedSection &section : changed_) {
            if (result == 0) result = input_.fetch(section.lastKey.nextBreakAt, section.lastKey.nextBreak);
            if (result == 0) result = input_.fetch(section.lastHeader.nextBreakAt, section.lastHeader.nextBreak);
        }
        return result;
    }

    // Keeps a line in seen; one that new keys may follow waits to learn its
    // break and the line after it.
    void remember(SeenLine &seen, std::size_t start, std::string_view content, const LineParts &parts, bool anchor) {
        seen = SeenLine();
        seen.known = true;
        seen.index = index_;
        seen.content.assign(content.data(), content.size());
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
            const std::string_view content = view(change.seen.content);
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
        if (gone.nextKnown && breakNeedsItsHalf(view(change.previousBreak), gone.nextLength, view(gone.nextBreak)))
            piece.bytes += gone.nextBreak.front();
        return piece;
    }

    // Each section's new keys, in the document's order, as lines after its
    // last key line (spelled like it) or, without one, after its last header
    // (spelled like the file's first key line): false when one takes more
    // than a line.
    bool addKeys(Splices &pieces) const {
        const std::string_view newline = newLineBreak(view(firstBreak_));
        for (const ChangedSection &section : changed_) {
            if (!section.adds) continue;
            const SeenLine &anchor = section.lastKey.known ? section.lastKey : section.lastHeader;
            const Style style = section.lastKey.known ? styleOf(anchor.line, view(anchor.content))
                                : styleLine_.known    ? styleOf(styleLine_.line, view(styleLine_.content))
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
            if (anchor.nextKnown && breakNeedsItsHalf(newline, anchor.nextLength, view(anchor.nextBreak)))
                lines += anchor.nextBreak.front();
            const std::size_t at = anchor.line.breakEnd();
            pieces.push_back(Splice{at, 0, std::move(lines)});
        }
        return true;
    }

    IniFile *file_;
    ScanInput &input_;
    bool caseSensitive_;
    FoldedMap<int> sections_;  // section name -> index into changed_
    Vector<ChangedSection> changed_;
    Vector<Change> changes_;
    Stretch firstBreakAt_;  // the first line break of the text
    Text firstBreak_;
    SeenLine styleLine_;                // the text's first key line with a value
    SeenLine *waiting_ = nullptr;       // a line new keys may follow, waiting for the next line
    SeenLine *waitingBreak_ = nullptr;  // ...and for the next line's break
    SeenLine *breakOf_ = nullptr;       // ...and for its own break
    std::size_t index_ = 0;             // of the line being scanned
    bool sawParts_ = false;
};

}  // namespace

int planInPlace(IniFile *file, ScanInput &input, Splices &pieces, bool *sawParts) {
    try {
        InPlace edit(file, input);
        const int planned = edit.plan(pieces);
        *sawParts = edit.sawParts();
        return planned;
    } catch (const std::bad_alloc &) {
        return INI_ERR_NOMEM;
    }
}

int editInPlace(IniFile *file, Text &text, Splices &splices) {
    try {
        TextInput input(view(text));
        Splices pieces;
        const int planned = input.ready() ? InPlace(file, input).plan(pieces) : INI_ERR_NOMEM;
        splices.clear();
        if (planned != 0) return planned;
        // What each piece replaces is kept first, so that running out of
        // memory leaves the text as it was.
        std::ptrdiff_t shift = 0;  // how far the edits before a piece moved it
        for (const Splice &piece : pieces) {
            const std::size_t at = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(piece.at) + shift);
            splices.push_back(Splice{at, piece.bytes.size(), Text(view(text).substr(piece.at, piece.length))});
            shift += static_cast<std::ptrdiff_t>(piece.bytes.size()) - static_cast<std::ptrdiff_t>(piece.length);
        }
        spliceIn(text, pieces);
        return 0;
    } catch (const std::bad_alloc &) {
        splices.clear();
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
