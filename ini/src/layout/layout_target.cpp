// The target of a layout-keeping save as the reader takes it: one parse of
// its text, watched, gives the document the text makes, where each line lies
// and which lines gave which section and item, joins and merges included, so
// that the save follows no reading rule of its own.
#include <algorithm>
#include <limits>
#include <new>

#include "core/format.h"
#include "layout/key_line.h"
#include "layout/layout.h"
#include "layout/text_reader.h"
#include "reading/parse_observer.h"

namespace qxini::layout {
namespace {

// A parse of body that reads it through a memory reader, watched or not.
int parseBody(IniFile *file, std::string_view body, ParseObserver *observer) {
    MemorySource source{body};
    Reader reader = memoryReader(source);
    if (!reader) return INI_ERR_NOMEM;
    return parseObserved(file, reader.get(), textBlockBytes, observer);
}

// Builds the lines and the model from what the parse tells.
class TargetObserver final : public ParseObserver {
public:
    TargetObserver(std::string_view text, Lines &lines, Model &model)
        : text_(text), lines_(lines.lines), model_(model), out_(lines) {}

    void line(const ReadLine &read, IniSection *section, IniItem *item, int previousLine) override {
        Line line;
        line.start = out_.bomLength + static_cast<std::size_t>(read.start);
        if (read.text.size() > std::numeric_limits<std::uint32_t>::max()) tooLong_ = true;
        line.length = static_cast<std::uint32_t>(read.text.size());
        line.kind = static_cast<std::uint8_t>(read.kind);
        if (lines_.empty()) {
            out_.bodyStart = line.start;
        } else {
            const std::size_t breakLength = line.start - lines_.back().end();
            if (breakLength > std::numeric_limits<std::uint8_t>::max()) tooLong_ = true;
            lines_.back().breakLength = static_cast<std::uint8_t>(breakLength);
        }
        const int index = static_cast<int>(lines_.size());
        if (read.kind == INI_LINE_SECTION && section != nullptr) {
            line.raw = sectionOfHeader(section, previousLine);
            model_.sections[static_cast<std::size_t>(line.raw)].headers.push_back(index);
        } else if (read.kind == INI_LINE_KEY && item != nullptr) {
            const int at = sectionOfKey(section);
            locateKey(read.parts, read.text, line);
            line.raw = give(model_.sections[static_cast<std::size_t>(at)], item, previousLine, index);
        }
        lines_.push_back(line);
    }

    void joined(IniSection *, IniItem *into, IniItem *part) override {
        const int kept = itemOf(into);
        ModelItem &taken = items()[static_cast<std::size_t>(itemOf(part))];
        moveRaws(taken.raws, items()[static_cast<std::size_t>(kept)].raws, kept);
        moveRaws(taken.replacedRaws, items()[static_cast<std::size_t>(kept)].replacedRaws, kept);
        taken.gone = true;
    }

    void runJoined(IniSection *, IniItem *into) override {
        items()[static_cast<std::size_t>(itemOf(into))].joined = true;
    }

    void merged(IniSection *, IniItem *kept, IniItem *later) override {
        const int at = itemOf(kept);
        ModelItem &earlier = items()[static_cast<std::size_t>(at)];
        ModelItem &giver = items()[static_cast<std::size_t>(itemOf(later))];
        moveRaws(earlier.raws, earlier.replacedRaws, at);
        moveRaws(giver.replacedRaws, earlier.replacedRaws, at);
        moveRaws(giver.raws, earlier.raws, at);
        earlier.joined = giver.joined;
        giver.gone = true;
    }

    bool tooLong() const { return tooLong_; }

private:
    // The model section a header opens: a new one for its first header, else
    // the one its last header (previousLine) opened; -1 stands for the
    // section of keys before any header. Its key lines follow it.
    int sectionOfHeader(const IniSection *section, int previousLine) {
        int index = previousLine > 0   ? lines_[static_cast<std::size_t>(previousLine - 1)].raw
                    : previousLine < 0 ? noHeader_
                                       : -1;
        if (index < 0) index = newSection(section);
        open_ = section;
        openIndex_ = index;
        return index;
    }

    // The model section of a key line: the one its header opened, or the
    // section of keys before any header, made by the first of them.
    int sectionOfKey(const IniSection *section) {
        if (section == open_) return openIndex_;
        if (noHeader_ < 0) noHeader_ = newSection(section);
        open_ = section;
        openIndex_ = noHeader_;
        return noHeader_;
    }

    int newSection(const IniSection *section) {
        model_.sections.emplace_back();
        model_.sections.back().name = section->name != nullptr ? section->name : "";
        return static_cast<int>(model_.sections.size()) - 1;
    }

    // The raw item a key line gives its value to: a new one, with an item of
    // its own at the end of the section, or the one of the key read before
    // whose value it replaces.
    int give(ModelSection &section, const IniItem *item, int previousLine, int index) {
        Vector<RawItem> &raws = model_.raws;
        int raw = previousLine > 0 ? lines_[static_cast<std::size_t>(previousLine - 1)].raw : -1;
        if (raw < 0) {
            raw = static_cast<int>(raws.size());
            const int at = static_cast<int>(items().size());
            raws.emplace_back();
            raws.back().item = at;
            items().emplace_back();
            items().back().record = item;
            items().back().raws.push_back(raw);
            if (section.lastItem >= 0)
                items()[static_cast<std::size_t>(section.lastItem)].next = at;
            else
                section.firstItem = at;
            section.lastItem = at;
        } else {
            raws[static_cast<std::size_t>(raw)].replacedLines.push_back(raws[static_cast<std::size_t>(raw)].valueLine);
        }
        RawItem &given = raws[static_cast<std::size_t>(raw)];
        given.valueLine = index;
        given.quote = item->quote;
        return raw;
    }

    Vector<ModelItem> &items() { return model_.items; }

    // The model item of a record, found through the line that gives its value.
    int itemOf(const IniItem *item) const {
        const Line &line = lines_[static_cast<std::size_t>(item->line - 1)];
        return model_.raws[static_cast<std::size_t>(line.raw)].item;
    }

    void moveRaws(Indices &from, Indices &to, int item) {
        for (int raw : from) model_.raws[static_cast<std::size_t>(raw)].item = item;
        to.append(from);
        from.clear();
    }

    std::string_view text_;
    Vector<Line> &lines_;
    Model &model_;
    Lines &out_;
    const IniSection *open_ = nullptr;  // the section the last header opened, and its model index
    int openIndex_ = -1;
    int noHeader_ = -1;  // the model index of the section of keys before any header
    bool tooLong_ = false;
};

// The records that joined or merged into others leave their sections.
void finish(Model &model) {
    for (ModelSection &section : model.sections) {
        int *link = &section.firstItem;
        section.lastItem = -1;
        for (int at = section.firstItem; at >= 0; at = model.items[static_cast<std::size_t>(at)].next) {
            if (model.items[static_cast<std::size_t>(at)].gone) continue;
            *link = at;
            link = &model.items[static_cast<std::size_t>(at)].next;
            section.lastItem = at;
        }
        *link = -1;
    }
}

// A new document that reads as file does, sorted or not.
Document readingLike(const IniFile *file, int sorted) {
    Document document(iniCreate());
    if (document) {
        document->sorted = sorted;
        document->uniqueNames = file->uniqueNames;
        document->caseSensitive = file->caseSensitive;
        document->parseFlags = file->parseFlags;
    }
    return document;
}

}  // namespace

int readTarget(const IniFile *file, std::string_view text, Target &out) {
    try {
        // Unsorted: the model follows the text's order, and the save
        // compares only the edited text's own reading with the document.
        out.document = readingLike(file, 0);
        if (!out.document) return INI_ERR_NOMEM;
        IniFile *document = out.document.get();
        out.lines.bomLength = markLength(text);
        out.lines.bodyStart = text.size();
        // Room for about as many lines, items and raws as the text has line feeds.
        const auto feeds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
        out.lines.lines.reserve(feeds);
        out.model.raws.reserve(feeds);
        out.model.items.reserve(feeds);
        TargetObserver observer(text, out.lines, out.model);
        const int result = parseBody(document, text.substr(out.lines.bomLength), &observer);
        if (result < 0) return result;
        if (observer.tooLong()) return 1;
        Vector<Line> &lines = out.lines.lines;
        // The last line's break runs to the end of the text.
        if (!lines.empty()) {
            const std::size_t rest = text.size() - lines.back().end();
            if (rest > std::numeric_limits<std::uint8_t>::max()) return 1;
            lines.back().breakLength = static_cast<std::uint8_t>(rest);
        }
        finish(out.model);
        return 0;
    } catch (const std::bad_alloc &) {
        return INI_ERR_NOMEM;
    }
}

int readText(const IniFile *file, std::string_view text, Document &out) {
    out = readingLike(file, file->sorted);
    if (!out) return INI_ERR_NOMEM;
    return parseBody(out.get(), text.substr(markLength(text)), nullptr);
}

}  // namespace qxini::layout
