// The check that an edited text reads as its document, told without reading
// the text into a document of its own, for the text a layout save almost
// always writes: each header and each key of a section on one line, no
// continuation parts, and a document whose lists are strictly in its
// comparator's order. Such a text reads as its lines' records, sorted; so
// when every line matches a record of the document, each record once, the
// text reads as the document. Anything else is left for the whole read to
// decide.
#include <cstdint>
#include <new>
#include <optional>
#include <string_view>

#include "core/lib_allocator.h"
#include "core/text.h"
#include "document/fold.h"
#include "document/name_index.h"
#include "document/prefetch.h"
#include "document/records.h"
#include "layout/layout.h"
#include "layout/text_reader.h"
#include "reading/classify.h"
#include "reading/continuation_key.h"
#include "reading/line_source.h"

namespace qxini::layout {
namespace {

// Whether a line's name or value is the record's text, by the document's
// letter case rule (bytes the line holds past a NUL make another text).
bool isRecordText(std::string_view text, const char *record, bool caseSensitive) {
    return record != nullptr && sameText(text, record, caseSensitive);
}

// Whether name a sorts before name b by the document's comparator. Names
// without blanks where they first differ, as the reader stores them, are
// told by their folded bytes, as iniCompareText tells them; any other pair
// by the comparator itself.
bool before(const char *a, const char *b, bool caseSensitive, IniCompareFn order, const void *slotA,
            const void *slotB) {
    if (!caseSensitive && !isSpace(a[0]) && !isSpace(b[0])) {
        std::size_t i = 0;
        while (a[i] != '\0' && upper(a[i]) == upper(b[i])) ++i;
        if (!isSpace(a[i]) && !isSpace(b[i])) return upper(a[i]) < upper(b[i]);
    }
    return order(slotA, slotB) < 0;
}

// Whether every record of a list has a name and each sorts after the one
// before it, so that sorting records of those names gives this order and no
// two of them are one name.
bool strictlyOrdered(const IniList *list, bool caseSensitive, IniCompareFn order) {
    const int count = iniListCount(list);
    const char *previous = nullptr;
    for (int position = 1; position <= count; ++position) {
        const void *slot = listSlot(list, position);
        const char *const *record = slotPointer<const char *const>(slot);
        if (record == nullptr || *record == nullptr) return false;
        if (position > 1 && !before(previous, *record, caseSensitive, order, listSlot(list, position - 1), slot))
            return false;
        previous = *record;
    }
    return true;
}

// One list of the document and which of its records a line has matched.
class Matched {
public:
    explicit Matched(const IniList *list) : list_(list) {
        taken_.assign(static_cast<std::size_t>(iniListCount(list)), 0);
    }

    // The position of the record a line's name finds, taken now: the one
    // after the last found (the usual case, a list in the text's order), else
    // by its name; 0 when none is found or it was taken before (a
    // repeated name, which the reading merges).
    int take(std::string_view name, bool caseSensitive) {
        int found = last_ + 1;
        if (found > size() || !isRecordText(name, nameAt(found), caseSensitive)) found = find(name, caseSensitive);
        if (found == 0 || taken_[static_cast<std::size_t>(found - 1)] != 0) return 0;
        taken_[static_cast<std::size_t>(found - 1)] = 1;
        ++count_;
        last_ = found;
        return found;
    }

    bool whole() const { return count_ == size(); }
    int size() const { return static_cast<int>(taken_.size()); }
    int last() const { return last_; }
    const char *nameAt(int position) const { return *slotPointer<const char *const>(listSlot(list_, position)); }

private:
    // A short list is looked through; a long one gets an index of its names
    // the first time a name is not where the last one was found.
    int find(std::string_view name, bool caseSensitive) {
        if (size() <= shortList) {
            for (int position = 1; position <= size(); ++position)
                if (isRecordText(name, nameAt(position), caseSensitive)) return position;
            return 0;
        }
        if (!indexed_) index(caseSensitive);
        const auto matches = [&](std::uint32_t position) {
            return isRecordText(name, nameAt(static_cast<int>(position)), caseSensitive);
        };
        return static_cast<int>(index_.probe(hashName(name, caseSensitive), matches).found);
    }

    void index(bool caseSensitive) {
        if (!index_.reserve(static_cast<std::size_t>(size()))) throw std::bad_alloc();
        for (int position = 1; position <= size(); ++position) {
            if (position + itemsAhead <= size())
                prefetch(slotPointer<const void>(listSlot(list_, position + itemsAhead)));
            const char *name = nameAt(position);
            const std::uint64_t hash = hashName(name, caseSensitive);
            index_.fill(index_.probe(hash, [](std::uint32_t) { return false; }), hash,
                        static_cast<std::uint32_t>(position));
        }
        indexed_ = true;
    }

    static constexpr int shortList = 16;
    const IniList *list_;
    LibVector<unsigned char> taken_;
    NameIndex index_;
    bool indexed_ = false;
    int count_ = 0;
    int last_ = 0;
};

class ReadsAs {
public:
    explicit ReadsAs(const IniFile *want)
        : want_(want),
          caseSensitive_(want->caseSensitive != 0),
          order_(caseSensitive_ ? iniCompareRecordsExact : iniCompareRecords),
          flags_(static_cast<int>(want->parseFlags)),
          sections_(want->sections) {}

    // Whether the reading would sort the records and merge repeated names,
    // and the document's sections lie in order.
    bool applies() const { return checksLineByLine(want_) && strictlyOrdered(want_->sections, caseSensitive_, order_); }

    // 1 when the text reads as the document, 0 when this cannot tell.
    int run(IniLineReader *reader, int blockSize) {
        LineSource lines(reader, blockSize);
        const bool hashComments = (flags_ & INI_PARSE_HASH_COMMENTS) != 0;
        for (;;) {
            std::string_view content;
            // A failed read is for the whole read to report.
            const int next = lines.next(&content);
            if (next < 0) return 0;
            if (next == 0) break;
            LineParts parts = classifyLine(false, content, hashComments);
            if (parts.kind == INI_LINE_EMPTY_VALUE)
                parts.kind = (flags_ & INI_PARSE_EMPTY_VALUES) != 0 ? INI_LINE_KEY : INI_LINE_INVALID;
            if (parts.kind == INI_LINE_SECTION && !header(parts.name)) return 0;
            if (parts.kind == INI_LINE_KEY && !key(parts.key, parts.value)) return 0;
        }
        return endOfSection() && sections_.whole() ? 1 : 0;
    }

private:
    bool header(std::string_view name) {
        if (!endOfSection()) return false;
        prefetchSections(want_, sections_.last() + 1, sections_.size());
        const int position = sections_.take(name, caseSensitive_);
        if (position == 0) return false;
        const IniSection *section = sectionIn(want_, position);
        if (section->items == nullptr || !isRecordText(name, section->name, caseSensitive_) ||
            !strictlyOrdered(section->items, caseSensitive_, order_))
            return false;
        open_ = section;
        items_.emplace(section->items);
        return true;
    }

    bool key(std::string_view name, std::string_view raw) {
        // Keys before any header make no record.
        if (open_ == nullptr) return true;
        if (isContinuationKey(name)) return false;
        prefetchItems(open_, items_->last() + 1, items_->size());
        const int position = items_->take(name, caseSensitive_);
        if (position == 0) return false;
        const IniItem *item = itemIn(open_, position);
        int32_t quote = 0;
        const std::string_view value = unquoted(raw, flags_, &quote);
        return isRecordText(name, item->key, caseSensitive_) &&
               isRecordText(value, item->value != nullptr ? item->value : "", true);
    }

    bool endOfSection() const { return open_ == nullptr || items_->whole(); }

    const IniFile *want_;
    bool caseSensitive_;
    IniCompareFn order_;
    int flags_;
    Matched sections_;
    const IniSection *open_ = nullptr;
    std::optional<Matched> items_;  // the open section's
};

}  // namespace

bool checksLineByLine(const IniFile *want) {
    return want->sorted == 1 && want->uniqueNames != 0 && (want->parseFlags & INI_PARSE_COLON) == 0;
}

int readsAsWithoutDocument(const IniFile *want, IniLineReader *reader, int blockSize) {
    try {
        ReadsAs check(want);
        return check.applies() ? check.run(reader, blockSize) : 0;
    } catch (const std::bad_alloc &) {
        return INI_ERR_NOMEM;
    }
}

int readsAsWithoutDocument(const IniFile *want, std::string_view text) {
    MemorySource source{text.substr(markLength(text))};
    Reader reader = memoryReader(source);
    return reader ? readsAsWithoutDocument(want, reader.get(), textBlockBytes) : INI_ERR_NOMEM;
}

}  // namespace qxini::layout
