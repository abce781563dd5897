// Editing a target's lines so that they read as the document: unchanged
// records keep their lines byte for byte, a changed value is rewritten inside
// its own line, new items follow the last item line of their section, new
// sections go at the end, and what the document no longer has loses its lines.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/format.h"
#include "document/name_index.h"
#include "document/prefetch.h"
#include "layout/key_line.h"
#include "layout/layout.h"
#include "writing/value_form.h"

namespace qxini::layout {
namespace {

// A value on one line, or in parts.
struct Plan {
    bool continued = false;
    Vector<Text> parts;
};

struct LineEdit {
    bool removed = false;
    bool replaced = false;
    Text content;                 // the new content of a replaced line; its break stays
    Vector<Text> after;           // new lines that follow this one
    Vector<Vector<Text>> before;  // new sections that go before this line, each set off by a blank line
};

bool isBlank(std::string_view content) {
    for (char c : content)
        if (!isSpace(c)) return false;
    return true;
}

Text partKey(std::string_view base, std::size_t part) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%0*zu", static_cast<int>(partNumberDigits), part);
    Text key(base);
    key += continuationMarker;
    key += digits;
    return key;
}

class Editor {
public:
    Editor(const IniFile *file, std::string_view text, const Lines &lines, const Model &model)
        : file_(file),
          text_(text),
          lines_(lines.lines),
          bodyStart_(lines.bodyStart),
          bomLength_(lines.bomLength),
          model_(model),
          editOf_(lines.lines.size(), 0),
          caseSensitive_(file->caseSensitive != 0) {}

    // Works out the edit of every line. What an edit takes of the model's
    // records it copies, so the model and the target's document may go
    // before emit writes the edited text.
    int plan() {
        chooseBreakAndStyle();
        Vector<int> modelOf = matchSections();
        const bool inTextOrder = file_->sorted == 0;
        if (inTextOrder) keepSectionsIncreasing(modelOf);
        for (std::size_t m = 0; m < model_.sections.size(); ++m)
            if (!modelUsed_[m]) removeSection(model_.sections[m]);
        const int count = iniListCount(file_->sections);
        for (int position = 1; position <= count; ++position) {
            IniSection *section = nullptr;
            iniListGet(file_->sections, position, &section);
            if (section == nullptr) continue;
            const int m = modelOf[position - 1];
            const int result = m >= 0 ? editSection(section, model_.sections[m])
                                      : addSection(section, inTextOrder ? nextBlockStart(modelOf, position) : -1);
            if (result < 0) return result;
        }
        return 0;
    }

private:
    std::string_view contentOf(int index) const {
        const Line &line = lines_[index];
        return text_.substr(line.start, line.end() - line.start);
    }

    // New lines take the file's first line break (CR LF when it has none, or
    // when that break holds a NUL) and the spelling of its first key line.
    void chooseBreakAndStyle() {
        newline_ = newLineBreak("");
        for (const Line &line : lines_) {
            if (line.breakEnd() == line.end()) continue;
            newline_ = newLineBreak(text_.substr(line.end(), line.breakEnd() - line.end()));
            break;
        }
        fileStyle_ = writerStyle(file_);
        for (int index = 0; index < static_cast<int>(lines_.size()); ++index) {
            if (lines_[index].kind == INI_LINE_KEY && lines_[index].valueEnd > lines_[index].valueStart) {
                fileStyle_ = styleOf(index);
                break;
            }
        }
    }

    Style styleOf(int index) const { return layout::styleOf(lines_[index], contentOf(index)); }

    // Pairs each section of the document with an unused section of the text
    // of the same name, in order. The index of the text's section, or -1.
    Vector<int> matchSections() {
        const std::size_t sections = model_.sections.size();
        modelUsed_.assign(sections, false);
        const auto nameOf = [&](std::uint32_t position) { return model_.sections[position - 1].name; };
        // Each name once, at its first section; after each section the next
        // of the same name, and for each name the first not yet paired.
        NameIndex names;
        Vector<int> next(sections, -1);
        Vector<int> last(sections, -1);
        Vector<int> unpaired(sections, -1);
        for (std::size_t m = 0; m < sections; ++m) {
            const std::string_view name = model_.sections[m].name;
            const std::uint64_t hash = hashName(name, caseSensitive_);
            if (!names.reserve()) throw std::bad_alloc();
            const NameIndex::Probe probe = names.probe(
                hash, [&](std::uint32_t position) { return sameText(nameOf(position), name, caseSensitive_); });
            if (probe.found == 0) {
                names.fill(probe, hash, static_cast<std::uint32_t>(m + 1));
                unpaired[m] = last[m] = static_cast<int>(m);
                continue;
            }
            const std::size_t head = probe.found - 1;
            next[static_cast<std::size_t>(last[head])] = static_cast<int>(m);
            last[head] = static_cast<int>(m);
        }
        const int count = iniListCount(file_->sections);
        Vector<int> modelOf(static_cast<std::size_t>(count), -1);
        for (int position = 1; position <= count; ++position) {
            IniSection *section = nullptr;
            iniListGet(file_->sections, position, &section);
            if (section == nullptr || section->name == nullptr) continue;
            const std::string_view name = section->name;
            const NameIndex::Probe probe = names.probe(hashName(name, caseSensitive_), [&](std::uint32_t at) {
                return sameText(nameOf(at), name, caseSensitive_);
            });
            if (probe.found == 0) continue;
            int &first = unpaired[probe.found - 1];
            if (first < 0) continue;
            modelOf[position - 1] = first;
            modelUsed_[static_cast<std::size_t>(first)] = true;
            first = next[static_cast<std::size_t>(first)];
        }
        return modelOf;
    }

    // As keepIncreasing, for sections; the section of keys before any header
    // always reads back first, so its place in the document is free.
    void keepSectionsIncreasing(Vector<int> &modelOf) {
        int last = -1;
        for (int &m : modelOf) {
            if (m < 0 || model_.sections[m].headers.empty()) continue;
            if (m < last) {
                modelUsed_[m] = false;
                m = -1;
            } else {
                last = m;
            }
        }
    }

    // Where the lines of the next section of the document that the text
    // has begin: its first header, with the comment lines directly above it;
    // -1 when no such section follows position.
    int nextBlockStart(const Vector<int> &modelOf, int position) const {
        for (std::size_t next = static_cast<std::size_t>(position); next < modelOf.size(); ++next) {
            const int m = modelOf[next];
            if (m < 0 || model_.sections[m].headers.empty()) continue;
            int first = model_.sections[m].headers.front();
            while (first > 0 && lines_[first - 1].kind == INI_LINE_COMMENT && !removed(first - 1)) --first;
            return first;
        }
        return -1;
    }

    // The edit of a line, made when the line gets its first one. Most lines
    // of a large file get none, so they cost one index each.
    LineEdit &editAt(int index) {
        std::uint32_t &at = editOf_[static_cast<std::size_t>(index)];
        if (at == 0) {
            edits_.emplace_back();
            at = static_cast<std::uint32_t>(edits_.size());
        }
        return edits_[at - 1];
    }
    const LineEdit *findEdit(std::size_t index) const {
        const std::uint32_t at = editOf_[index];
        return at == 0 ? nullptr : &edits_[at - 1];
    }
    bool removed(int index) const {
        const LineEdit *edit = findEdit(static_cast<std::size_t>(index));
        return edit != nullptr && edit->removed;
    }

    const RawItem &rawAt(int raw) const { return model_.raws[static_cast<std::size_t>(raw)]; }
    // The value a raw's line gave, as the reader stored it: its raw value
    // without the quotes the reader stripped.
    std::string_view rawValue(const RawItem &raw) const {
        const Line &line = lines_[static_cast<std::size_t>(raw.valueLine)];
        std::string_view value = contentOf(raw.valueLine).substr(line.valueStart, line.valueEnd - line.valueStart);
        return raw.quote != 0 ? value.substr(1, value.size() - 2) : value;
    }
    const ModelItem &itemAt(int at) const { return model_.items[static_cast<std::size_t>(at)]; }

    void remove(int index) { editAt(index).removed = true; }
    void replace(int index, Text content) {
        LineEdit &edit = editAt(index);
        edit.replaced = true;
        edit.content = std::move(content);
    }
    void removeReplacedLines(const RawItem &raw) {
        for (int line : raw.replacedLines) remove(line);
    }
    void removeRaw(const RawItem &raw) {
        remove(raw.valueLine);
        removeReplacedLines(raw);
    }
    void removeItem(const ModelItem &item) {
        for (int raw : item.raws) removeRaw(rawAt(raw));
        for (int raw : item.replacedRaws) removeRaw(rawAt(raw));
    }

    // A section loses its headers with the comment lines directly above each,
    // and its lines up to the comments directly above the next header.
    void removeSection(const ModelSection &section) {
        for (int at = section.firstItem; at >= 0; at = itemAt(at).next) removeItem(itemAt(at));
        const int count = static_cast<int>(lines_.size());
        for (int header : section.headers) {
            int first = header;
            while (first > 0 && lines_[first - 1].kind == INI_LINE_COMMENT) --first;
            int next = header + 1;
            while (next < count && lines_[next].kind != INI_LINE_SECTION) ++next;
            int last = next;
            if (next < count)
                while (last - 1 > header && lines_[last - 1].kind == INI_LINE_COMMENT) --last;
            for (int index = first; index < last; ++index) remove(index);
        }
    }

    // How a value is written, as the writer lays it out: on one line when
    // that fits maxLineLength, else in parts; a key that the reader would
    // take for a part is always written in parts (of its own). quote is the
    // one the value takes on its line. INI_OK, INI_ERR_LINE_LENGTH or INI_ERR_NOMEM.
    int planParts(std::string_view key, const Style &style, std::string_view value, int quote, Plan &plan) const {
        plan.parts.clear();
        plan.continued = false;
        if (fitsOneLine(file_, style, key, value, quote)) {
            plan.parts.emplace_back(value);
            return 0;
        }
        const long long limit = file_->maxLineLength;
        const long long quotes = quote != 0 ? 2 : 0;
        const long long fixed =
            static_cast<long long>(style.indent.size() + key.size() + style.separator.size()) + quotes;
        const long long room =
            limit < 0 ? static_cast<long long>(value.size()) + 1
                      : limit - fixed - static_cast<long long>(continuationMarker.size() + partNumberDigits);
        if (room <= 0) return INI_ERR_LINE_LENGTH;
        PartLengths lengths;
        const int cut =
            cutParts(value, static_cast<std::size_t>(room), file_->splitChar, quote, file_->parseFlags, lengths);
        if (cut < 0) return cut;
        std::size_t at = 0;
        for (std::size_t n : lengths) {
            plan.parts.emplace_back(value.substr(at, n));
            at += n;
        }
        plan.continued = true;
        return 0;
    }

    // The quote a value takes on its line (see valueQuote), or INI_ERR_EMPTY_NAME.
    int quoteFor(const IniItem *item) const {
        return valueQuote(item->value != nullptr ? item->value : "", item->quote, file_->parseFlags);
    }

    Text newLine(const Style &style, std::string_view key, std::string_view value, int quote) const {
        return layout::newLine(file_, style, key, value, quote);
    }

    Text changedLine(int index, const std::string_view *key, std::string_view valueText) const {
        return layout::changedLine(file_, lines_[index], contentOf(index), key, valueText);
    }

    // The lines of an item that the text does not have yet.
    int newItemLines(const Style &style, const IniItem *item, Vector<Text> &out) const {
        const std::string_view key = item->key != nullptr ? item->key : "";
        const std::string_view value = item->value != nullptr ? item->value : "";
        const int quote = quoteFor(item);
        if (quote < 0) return quote;
        Plan plan;
        const int result = planParts(key, style, value, quote, plan);
        if (result < 0) return result;
        for (std::size_t i = 0; i < plan.parts.size(); ++i) {
            const Text lineKey = plan.continued ? partKey(key, i + 1) : Text(key);
            out.push_back(newLine(style, view(lineKey), view(plan.parts[i]), quote));
        }
        return 0;
    }

    // A changed value is rewritten in the line (or the continuation lines)
    // that gave it, keeping the key as the text spells it.
    int changeItem(const ModelItem &item, const IniItem *wanted) {
        const std::string_view value = wanted->value != nullptr ? wanted->value : "";
        const int quote = quoteFor(wanted);
        if (quote < 0) return quote;
        const RawItem &first = rawAt(item.raws[0]);
        const Line &firstLine = lines_[first.valueLine];
        const std::string_view spelled =
            contentOf(first.valueLine).substr(firstLine.keyStart, firstLine.keyEnd - firstLine.keyStart);
        const std::string_view base = item.joined ? spelled.substr(0, item.key().size()) : spelled;
        const Style style = styleOf(first.valueLine);
        Plan plan;
        const int result = planParts(base, style, value, quote, plan);
        if (result < 0) return result;
        const Vector<Text> &parts = plan.parts;

        if (!plan.continued) {
            replace(first.valueLine,
                    changedLine(first.valueLine, item.joined ? &base : nullptr, view(quoted(value, quote))));
            if (item.joined) removeReplacedLines(first);
            for (std::size_t i = 1; i < item.raws.size(); ++i) removeRaw(rawAt(item.raws[i]));
            return 0;
        }
        std::size_t slots = item.raws.size();
        if (!item.joined) {
            const Text key = partKey(base, 1);
            const std::string_view keyView = view(key);
            replace(first.valueLine, changedLine(first.valueLine, &keyView, view(quoted(view(parts[0]), quote))));
            removeReplacedLines(first);
            slots = 1;
        } else {
            for (std::size_t i = 0; i < slots && i < parts.size(); ++i) {
                const RawItem &raw = rawAt(item.raws[i]);
                if (rawValue(raw) != view(parts[i]) || raw.quote != quote)
                    replace(raw.valueLine, changedLine(raw.valueLine, nullptr, view(quoted(view(parts[i]), quote))));
            }
            for (std::size_t i = parts.size(); i < slots; ++i) removeRaw(rawAt(item.raws[i]));
        }
        Vector<Text> &after =
            editAt(rawAt(item.raws[(slots < parts.size() ? slots : parts.size()) - 1]).valueLine).after;
        for (std::size_t i = slots; i < parts.size(); ++i)
            after.push_back(newLine(style, view(partKey(base, i + 1)), view(parts[i]), quote));
        return 0;
    }

    // The last line of any item of the section, else its last header; -1
    // when it has neither.
    int lastItemLine(const ModelSection &section) const {
        int last = -1;
        for (int at = section.firstItem; at >= 0; at = itemAt(at).next) last = std::max(last, lastLineOf(itemAt(at)));
        return last;
    }

    // Whether the section's items are the text's, one for one and in order
    // (for a sorted section, in the order its sort gives the text's items):
    // then none of its lines changes.
    bool unchanged(const IniSection *section, const ModelSection &model) const {
        const int count = iniListCount(section->items);
        int at = model.firstItem;
        int position = 1;
        for (; position <= count && at >= 0; ++position, at = itemAt(at).next) {
            if (!sameItem(qxini::itemIn(section, position), itemAt(at))) break;
        }
        if (position > count && at < 0) return true;
        return section->sorted != 0 && sameOnceSorted(section, model, count);
    }

    // Whether a small section's items are the text's in the order of its sort.
    bool sameOnceSorted(const IniSection *section, const ModelSection &model, int count) const {
        constexpr int smallSection = 64;
        int order[smallSection];
        int known = 0;
        for (int at = model.firstItem; at >= 0; at = itemAt(at).next) {
            if (known == count || known == smallSection) return false;
            order[known++] = at;
        }
        if (known != count) return false;
        sortByKey(order, known);
        for (int position = 1; position <= count; ++position) {
            if (!sameItem(qxini::itemIn(section, position), itemAt(order[position - 1]))) return false;
        }
        return true;
    }

    // Sorts model items (of one section, in list order) as the document's
    // sort orders its records: by the document's comparator of keys, equal
    // keys keeping their order.
    void sortByKey(int *order, int count) const {
        const auto before = [this](int a, int b) {
            const char *x = keyOf(itemAt(a));
            const char *y = keyOf(itemAt(b));
            return (caseSensitive_ ? std::strcmp(x, y) : iniCompareText(x, y)) < 0;
        };
        for (int i = 1; i < count; ++i) {
            const int moving = order[i];
            int j = i;
            for (; j > 0 && before(moving, order[j - 1]); --j) order[j] = order[j - 1];
            order[j] = moving;
        }
    }
    static const char *keyOf(const ModelItem &item) { return item.record->key != nullptr ? item.record->key : ""; }

    bool sameItem(const IniItem *item, const ModelItem &had) const {
        return item != nullptr && item->key != nullptr && sameText(item->key, had.key(), caseSensitive_) &&
               had.value() == std::string_view(item->value != nullptr ? item->value : "");
    }

    int editSection(const IniSection *section, const ModelSection &model) {
        if (unchanged(section, model)) return 0;
        const int count = iniListCount(section->items);
        // The section's items of the text, by their place in it.
        const Vector<int> order = model_.itemsOf(model);
        const auto known = [&](int m) -> const ModelItem & { return itemAt(order[static_cast<std::size_t>(m)]); };
        Vector<int> modelOf(static_cast<std::size_t>(count), -1);
        Vector<bool> used(order.size(), false);
        FoldedMap<Vector<int>> byKey = foldedMap<Vector<int>>(order.size(), caseSensitive_);
        for (int m = 0; m < static_cast<int>(order.size()); ++m) byKey[known(m).key()].push_back(m);
        // First pairs with the same value, so that records of equal keys keep
        // their lines whatever order sorting left them in; then the rest in order.
        for (int pass = 0; pass < 2; ++pass) {
            for (int position = 1; position <= count; ++position) {
                IniItem *item = nullptr;
                iniListGet(section->items, position, &item);
                if (item == nullptr || item->key == nullptr || modelOf[position - 1] >= 0) continue;
                auto found = byKey.find(item->key);
                if (found == byKey.end()) continue;
                for (int m : found->second) {
                    const ModelItem &candidate = known(m);
                    if (used[m]) continue;
                    if (pass == 0 && candidate.value() != std::string_view(item->value != nullptr ? item->value : ""))
                        continue;
                    modelOf[position - 1] = m;
                    used[m] = true;
                    break;
                }
            }
        }
        // An unsorted section reads back in the order of its lines, so a
        // record the document moved (removed and set again) is written anew
        // where it now stands.
        const bool inTextOrder = section->sorted == 0;
        if (inTextOrder) keepIncreasing(modelOf, used);
        for (std::size_t m = 0; m < order.size(); ++m)
            if (!used[m]) removeItem(known(static_cast<int>(m)));

        int anchor = lastItemLine(model);
        Style style = fileStyle_;
        if (anchor >= 0) {
            style = styleOf(anchor);
        } else if (!model.headers.empty()) {
            anchor = model.headers.back();
        }
        // In text order a new item follows the lines of the item before it in
        // the document, or the section's first header when none is before it.
        int previousLine = model.headers.empty() ? -1 : model.headers.front();
        for (int position = 1; position <= count; ++position) {
            IniItem *item = nullptr;
            iniListGet(section->items, position, &item);
            if (item == nullptr) continue;
            const int m = modelOf[position - 1];
            if (m < 0) continue;
            const ModelItem &had = known(m);
            if (had.value() == std::string_view(item->value != nullptr ? item->value : "")) continue;
            const int result = changeItem(had, item);
            if (result < 0) return result;
        }
        for (int position = 1; position <= count; ++position) {
            IniItem *item = nullptr;
            iniListGet(section->items, position, &item);
            if (item == nullptr) continue;
            if (modelOf[position - 1] >= 0) {
                previousLine = placeLineOf(known(modelOf[position - 1]));
                continue;
            }
            Vector<Text> added;
            const int result = newItemLines(style, item, added);
            if (result < 0) return result;
            const int at = inTextOrder ? previousLine : anchor;
            Vector<Text> &into = at >= 0 ? editAt(at).after : top_;
            for (Text &line : added) into.push_back(std::move(line));
        }
        return 0;
    }

    // Unpairs the records whose text comes before that of a record earlier
    // in the document, so that the pairs kept are in the order of the text.
    static void keepIncreasing(Vector<int> &modelOf, Vector<bool> &used) {
        int last = -1;
        for (int &m : modelOf) {
            if (m < 0) continue;
            if (m < last) {
                used[m] = false;
                m = -1;
            } else {
                last = m;
            }
        }
    }

    // The line after which an item that follows this one in the document
    // goes. A key repeated on single lines reads back at its first line, so
    // the new item goes right after that one; after a run of parts, or keys
    // that joining merged, after the item's last line.
    int placeLineOf(const ModelItem &item) const {
        if (item.joined || !item.replacedRaws.empty() || item.raws.size() != 1) return lastLineOf(item);
        const RawItem &raw = rawAt(item.raws.front());
        return raw.replacedLines.empty() ? raw.valueLine : raw.replacedLines.front();
    }

    // The last line that gives (or gave) an item's value.
    int lastLineOf(const ModelItem &item) const {
        int last = -1;
        const auto see = [&](int raw) {
            last = std::max(last, rawAt(raw).valueLine);
            for (int line : rawAt(raw).replacedLines) last = std::max(last, line);
        };
        for (int raw : item.raws) see(raw);
        for (int raw : item.replacedRaws) see(raw);
        return last;
    }

    // A section the text lacks goes at the end, or before the line before
    // (when not -1); the section of keys before any header goes at the
    // start, without a header.
    int addSection(const IniSection *section, int before) {
        const bool noHeader = isNoHeaderSection(section);
        Vector<Text> block;
        if (!noHeader) {
            Text header("[");
            header += section->name != nullptr ? section->name : "";
            header += ']';
            block.push_back(std::move(header));
        }
        const int count = iniListCount(section->items);
        for (int position = 1; position <= count; ++position) {
            IniItem *item = nullptr;
            iniListGet(section->items, position, &item);
            if (item == nullptr) continue;
            const int result = newItemLines(fileStyle_, item, block);
            if (result < 0) return result;
        }
        if (noHeader) {
            for (Text &line : block) top_.push_back(std::move(line));
        } else if (before >= 0) {
            editAt(before).before.push_back(std::move(block));
        } else {
            tail_.push_back(std::move(block));
        }
        return 0;
    }

    // One line of the edited text: its content and the break that ends it
    // (empty for a last line without one).
    struct OutLine {
        std::string_view content;
        std::string_view lineBreak;
    };

    // Writes the edited lines into out as they are made, two behind: the
    // break of a line is known once the next one comes, and how a line is
    // written depends on the line after it.
    class Writer {
    public:
        Writer(const Editor &editor, Text &out) : editor_(editor), out_(out) {
            out_.clear();
            out_.reserve(editor.text_.size() + editor.text_.size() / 16 + 64);
        }

        void add(std::string_view content, std::string_view lineBreak) {
            // A last line without a break gets one when lines follow it.
            if (count_ > 0 && newest().lineBreak.empty()) newest().lineBreak = editor_.newline_;
            if (count_ == 2) {
                write(held_[0], &held_[1]);
                held_[0] = held_[1];
                count_ = 1;
            }
            held_[count_++] = {content, lineBreak};
            lastBlank_ = isBlank(content);
        }
        void addNew(std::string_view content) { add(content, editor_.newline_); }
        bool empty() const { return !started_ && count_ == 0; }
        bool lastBlank() const { return lastBlank_; }

        void finish() {
            if (count_ == 2) write(held_[0], &held_[1]);
            if (count_ >= 1) write(held_[count_ - 1], nullptr);
            count_ = 0;
        }

    private:
        OutLine &newest() { return held_[count_ - 1]; }

        void write(const OutLine &line, const OutLine *next) {
            if (!started_) begin(line);
            out_ += line.content;
            out_ += line.lineBreak;
            if (next != nullptr && breakNeedsItsHalf(line.lineBreak, next->content.size(), next->lineBreak))
                out_ += next->lineBreak.front();
        }

        // What comes before the first line.
        void begin(const OutLine &first) {
            started_ = true;
            const Editor &e = editor_;
            if (e.text_.empty() && (e.file_->writeFlags & INI_WRITE_BOM) != 0) out_ += utf8ByteOrderMark;
            out_ += e.text_.substr(0, e.bodyStart_);
            // The reader skips a CR or LF that is the very first byte of the
            // text (after the mark), so an empty first line that did not
            // begin the text before gets that byte twice.
            if (e.bodyStart_ == e.bomLength_ && first.content.empty() && !first.lineBreak.empty() &&
                first.lineBreak.front() != '\0')
                out_ += first.lineBreak.front();
        }

        const Editor &editor_;
        Text &out_;
        OutLine held_[2];
        int count_ = 0;
        bool started_ = false;
        bool lastBlank_ = false;
    };

public:
    // The edited text: the target's lines with their edits.
    void emit(Text &out) const {
        Writer lines(*this, out);
        for (const Text &line : top_) lines.addNew(view(line));
        for (std::size_t index = 0; index < lines_.size(); ++index) {
            const Line &line = lines_[index];
            const LineEdit *edit = findEdit(index);
            if (edit == nullptr) {
                lines.add(contentOf(static_cast<int>(index)), text_.substr(line.end(), line.breakLength));
                continue;
            }
            for (const Vector<Text> &block : edit->before) {
                if (!lines.empty() && !lines.lastBlank()) lines.addNew("");
                for (const Text &added : block) lines.addNew(view(added));
                lines.addNew("");
            }
            if (!edit->removed)
                lines.add(edit->replaced ? view(edit->content) : contentOf(static_cast<int>(index)),
                          text_.substr(line.end(), line.breakLength));
            for (const Text &added : edit->after) lines.addNew(view(added));
        }
        for (const Vector<Text> &block : tail_) {
            if (!lines.empty() && !lines.lastBlank()) lines.addNew("");
            for (const Text &line : block) lines.addNew(view(line));
        }
        lines.finish();
        // A text with no line at all keeps what stood before its first line.
        if (out.empty()) out += text_.substr(0, bodyStart_);
    }

private:
    const IniFile *file_;
    std::string_view text_;
    const Vector<Line> &lines_;
    std::size_t bodyStart_;
    std::size_t bomLength_;
    const Model &model_;
    Vector<std::uint32_t> editOf_;  // per line: 0, or the place of its edit in edits_ plus 1
    Vector<LineEdit> edits_;
    Vector<bool> modelUsed_;
    Vector<Text> top_;
    Vector<Vector<Text>> tail_;
    std::string_view newline_;
    Style fileStyle_;
    bool caseSensitive_;
};

}  // namespace

int editText(const IniFile *file, std::string_view text, Target &target, Text &out) {
    try {
        Editor editor(file, text, target.lines, target.model);
        const int result = editor.plan();
        if (result != 0) return result;
        // The edited text is as large as the target; the records it no
        // longer needs go first.
        target.document.reset();
        target.model = Model();
        editor.emit(out);
        return 0;
    } catch (const std::bad_alloc &) {
        return INI_ERR_NOMEM;
    }
}

}  // namespace qxini::layout
