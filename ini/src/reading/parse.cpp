// iniParse: turns the lines of a line reader into the sections and items of a
// document, in text order, then joins continuation lines and sorts. Lines are
// classified where they lie in the reader's block; with unique names a flat
// index finds the section that a repeated header merges into, and the item
// that a repeated key merges into, unless a plain sorted load leaves repeated
// keys for its sort to merge.
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "document/edit_log.h"
#include "core/alloc.h"
#include "core/lib_allocator.h"
#include "reading/classify.h"
#include "reading/continuation_key.h"
#include "document/fold.h"
#include "core/format.h"
#include "reading/line_source.h"
#include "document/list_internal.h"
#include "document/name_index.h"
#include "reading/parse_observer.h"
#include "qxini/ini.h"
#include "document/record_sort.h"
#include "document/records.h"
#include "core/text.h"

namespace {

// Separates the hashes of equal keys in different sections.
constexpr std::uint64_t sectionSalt = 0x9E3779B97F4A7C15ull;
// A section's keys are found by scanning its items until it has this many;
// then through the index.
constexpr int scanLimit = 16;
// How far into the next line the look-ahead seeks its key.
constexpr std::size_t hintBytes = 128;

struct ItemDeleter {
    void operator()(IniItem *item) const { iniItemDestroy(item); }
};
using ItemPtr = std::unique_ptr<IniItem, ItemDeleter>;

// Whether repeated keys are merged after the lines are read, once the sort has
// made them neighbours, rather than looked up as each line comes: the same
// document, without an index of every key. A watched parse merges them as
// they come, since its observer is told each merge where it happens.
bool mergesKeysWhenSorted(const IniFile *file, bool observed) {
    return !observed && file->uniqueNames != 0 && file->sorted == 1;
}

// What one parse works with besides the lines. An observed parse tells its
// observer what each header and key line opened or fed.
template <bool observed>
class Builder {
public:
    Builder(IniFile *file, qxini::ParseObserver *observer)
        : file_(file),
          unique_(file->uniqueNames != 0),
          keysLater_(mergesKeysWhenSorted(file, observed)),
          caseSensitive_(file->caseSensitive != 0),
          flags_(static_cast<int>(file->parseFlags)),
          observer_(observer) {}

    // Once every line is read: the lists that may still grow give back their
    // spare slots. False when memory runs out (the lists as they were).
    bool finish() { return (open_ == nullptr || growth_.fit(open_->items)) && growth_.fit(file_->sections); }

    // The line being handled, for the observer.
    void reading(const qxini::ReadLine *line) { line_ = line; }

    int section(std::string_view name, int line) {
        const std::uint64_t hash = qxini::hashName(name, caseSensitive_);
        qxini::NameIndex::Probe probe{0, 0};
        if (unique_) {
            if (!sections_.reserve()) return INI_ERR_NOMEM;
            probe = sections_.probe(
                hash, [&](std::uint32_t position) { return sameName(qxini::blockOf(sectionAt(position)), name); });
        }
        std::uint32_t position = probe.found;
        // The section left is done with until its header comes again.
        const bool leaving = open_ != nullptr && (position == 0 || sectionAt(position) != open_);
        if (leaving && !growth_.fit(open_->items)) return INI_ERR_NOMEM;
        if (position == 0) {
            position = appendSection(name);
            if (position == 0) return INI_ERR_NOMEM;
            if (unique_) sections_.fill(probe, hash, position);
        }
        open_ = sectionAt(position);
        openPosition_ = position;
        if (leaving) growth_.lend(open_->items);
        if constexpr (observed) {
            if (line >= 0) observer_->line(*line_, open_, nullptr, probe.found != 0 ? open_->line : 0);
        }
        open_->line = line;
        return 0;
    }

    int item(std::string_view key, std::string_view value, int line) {
        if (open_ == nullptr) {
            if ((flags_ & INI_PARSE_COLON) == 0) {
                if constexpr (observed) observer_->line(*line_, nullptr, nullptr, 0);
                return 0;
            }
            // Keys before any header: no section exists yet, so this makes one.
            const int result = section(qxini::noHeaderSectionName, -1);
            if (result < 0) return result;
        }
        // A continuation part is compared by the key it is joined into, once
        // the whole section has been read (iniMergeContinuations).
        const bool part = qxini::isContinuationKey(key);
        sawParts_ = sawParts_ || part;
        if (keysLater_ && qxini::blockOf(open_)->keysMerged == 0) {
            if (!part) return appendItem(key, value, line, 1) != 0 ? 0 : INI_ERR_NOMEM;
            if (!mergeOpenSectionNow()) return INI_ERR_NOMEM;
        }
        std::uint32_t found = 0;
        qxini::NameIndex::Probe probe{0, 0};
        const std::uint64_t keyHash = part                       ? 0
                                      : sameView(key, hint_.key) ? hint_.hash
                                                                 : qxini::hashName(key, caseSensitive_);
        const std::uint64_t hash = keyHash ^ (openPosition_ * sectionSalt);
        qxini::SectionBlock *open = qxini::blockOf(open_);
        const int count = qxini::listHeader(open_->items)->count;
        if (unique_ && !part) {
            if (open->keysIndexed == 0 && count < scanLimit) {
                found = scanOpenSection(key, tagOf(keyHash), count);
            } else {
                if (open->keysIndexed == 0 && !indexOpenSection(count)) return INI_ERR_NOMEM;
                if (!items_.reserve()) return INI_ERR_NOMEM;
                probe = items_.probe(hash, [&](std::uint32_t position) {
                    return position <= static_cast<std::uint32_t>(count) &&
                           sameName(qxini::blockOf(itemAt(position)), key);
                });
                found = probe.found;
            }
        }
        if (found != 0) {
            IniItem *existing = itemAt(found);
            if (!qxini::replaceParsedValue(existing, value, flags_)) return INI_ERR_NOMEM;
            if constexpr (observed) observer_->line(*line_, open_, existing, existing->line);
            existing->line = line;
            return 0;
        }
        const std::uint32_t position = appendItem(key, value, line, part ? 0 : tagOf(keyHash));
        if (position == 0) return INI_ERR_NOMEM;
        if (open->keysIndexed != 0 && unique_ && !part) items_.fill(probe, hash, position);
        if constexpr (observed) observer_->line(*line_, open_, itemAt(position), 0);
        return 0;
    }

    // Brings into the cache the index slot in which the key of the next line
    // (its first bytes) will be looked up, so that fetching it overlaps the
    // work on this line. A hint: a line it reads wrongly costs a wasted fetch.
    // The hash is kept for the next line's key: a key that lies where this
    // one was found is the same text, since a block is only refilled for a
    // line that runs across blocks, and such a line is gathered elsewhere.
    // Call it for each line before the line is handled, with the bytes that
    // follow the line in the block.
    void expect(const char *bytes, std::size_t n) {
        hint_ = next_;
        next_ = {};
        if (n == 0 || !unique_ || open_ == nullptr || qxini::blockOf(open_)->keysIndexed == 0) return;
        const std::string_view key = leadingKey(bytes, n, (flags_ & INI_PARSE_COLON) != 0);
        if (key.empty()) return;
        next_ = {key, qxini::hashName(key, caseSensitive_)};
        items_.prefetch(next_.hash ^ (openPosition_ * sectionSalt));
    }

    // Whether an item's key was read as a continuation part.
    bool sawParts() const { return sawParts_; }
    // The length of the longest list built (the sections or one's items).
    int longest() const { return static_cast<int>(longest_); }

private:
    IniSection *sectionAt(std::uint32_t position) const {
        return qxini::slotPointer<IniSection>(qxini::listSlot(file_->sections, static_cast<int>(position)));
    }
    IniItem *itemAt(std::uint32_t position) const {
        return qxini::slotPointer<IniItem>(qxini::listSlot(open_->items, static_cast<int>(position)));
    }
    template <typename Block>
    bool sameName(const Block *block, std::string_view name) const {
        const char *stored = *reinterpret_cast<char *const *>(block);
        return block->textBytes != 0 && name.size() == sizeOf(block) &&
               qxini::sameName(stored, name.data(), name.size(), caseSensitive_);
    }
    // A parsed key's length: its value follows the key and its NUL while the
    // value lies in the block (a longer value read later is a block of its own).
    static std::size_t sizeOf(const qxini::ItemBlock *block) {
        const IniItem &item = block->item;
        return qxini::inBlock(block, item.value) ? static_cast<std::size_t>(item.value - item.key) - 1
                                                 : std::strlen(item.key);
    }
    static std::string_view keyOf(const IniItem *item) { return {item->key, sizeOf(qxini::blockOf(item))}; }

    // What a plain "key = value" line starting at bytes has as its key, or
    // nothing; only the first hintBytes bytes are looked at. A cheap reading
    // that stops at the separator: running the classifier on the whole next
    // line made the load of long sections a third slower.
    static std::string_view leadingKey(const char *bytes, std::size_t n, bool colon) {
        const char *p = bytes;
        const char *end = bytes + (n < hintBytes ? n : hintBytes);
        if (p < end && (*p == '\n' || *p == '\r')) ++p;  // the rest of a two-character break
        while (p < end && (*p == ' ' || *p == '\t')) ++p;
        const char *start = p;
        while (p < end && *p != '=' && !(colon && *p == ':') && *p != '\n' && *p != '\r') ++p;
        if (p == end || *p == '\n' || *p == '\r') return {};
        while (p > start && (p[-1] == ' ' || p[-1] == '\t')) --p;
        return std::string_view(start, static_cast<std::size_t>(p - start));
    }

    static bool sameView(std::string_view a, std::string_view b) {
        return a.data() == b.data() && a.size() == b.size();
    }

    static std::uint32_t tagOf(std::uint64_t keyHash) { return static_cast<std::uint32_t>(keyHash >> 32) | 1; }

    // The position of the open section's item of this key (of this tag)
    // among its first count items (other than continuation parts), or 0.
    std::uint32_t scanOpenSection(std::string_view key, std::uint32_t tag, int count) {
        tagOpenSection(count);
        for (int position = 1; position <= count; ++position) {
            if (tags_[static_cast<std::size_t>(position - 1)] == tag &&
                sameName(qxini::blockOf(itemAt(static_cast<std::uint32_t>(position))), key))
                return static_cast<std::uint32_t>(position);
        }
        return 0;
    }

    // Brings tags_ to the open section's first count items, unless it holds
    // them: a section opened again, or one whose repeats were merged, has its
    // tags made anew (a scanned section has fewer than scanLimit items).
    // Throws std::bad_alloc when its room cannot be had, before the line has
    // changed anything.
    void tagOpenSection(int count) {
        if (tagged_ == open_ && tags_.size() == static_cast<std::size_t>(count)) return;
        tagged_ = nullptr;
        tags_.clear();
        tags_.reserve(scanLimit);
        for (int position = 1; position <= count; ++position) {
            const std::string_view key = keyOf(itemAt(static_cast<std::uint32_t>(position)));
            tags_.push_back(qxini::isContinuationKey(key) ? 0 : tagOf(qxini::hashName(key, caseSensitive_)));
        }
        tagged_ = open_;
    }

    // Puts the open section's first count keys (other than continuation
    // parts) into the index, from which its keys are found from now on.
    bool indexOpenSection(int count) {
        for (int position = 1; position <= count; ++position) {
            const std::string_view key = keyOf(itemAt(static_cast<std::uint32_t>(position)));
            if (qxini::isContinuationKey(key)) continue;
            if (!items_.reserve()) return false;
            const std::uint64_t hash = qxini::hashName(key, caseSensitive_) ^ (openPosition_ * sectionSalt);
            items_.fill(items_.probe(hash, [](std::uint32_t) { return false; }), hash,
                        static_cast<std::uint32_t>(position));
        }
        qxini::blockOf(open_)->keysIndexed = 1;
        return true;
    }
    static std::size_t sizeOf(const qxini::SectionBlock *block) { return block->nameLength; }

    // Merges the repeated keys that the open section holds so far, as merging
    // each as it came would have: a section with continuation parts has its
    // repeats merged as they come, since a repeat between two parts must not
    // end their run. What it needs is taken first: false when memory runs
    // out, and then nothing has changed.
    bool mergeOpenSectionNow() {
        IniList *items = open_->items;
        const int count = qxini::listHeader(items)->count;
        qxini::NameIndex seen;
        if (!seen.reserve(static_cast<std::size_t>(count))) return false;
        std::uint32_t kept = 0;
        for (int position = 1; position <= count; ++position) {
            IniItem *item = itemAt(static_cast<std::uint32_t>(position));
            const std::uint64_t keyHash = qxini::hashName(keyOf(item), caseSensitive_);
            const qxini::NameIndex::Probe probe = seen.probe(
                keyHash, [&](std::uint32_t earlier) { return qxini::sameKey(itemAt(earlier), item, caseSensitive_); });
            if (probe.found != 0) {
                qxini::mergeRepeat(qxini::listSlot(items, static_cast<int>(probe.found)), item);
                continue;
            }
            ++kept;
            std::memcpy(qxini::listSlot(items, static_cast<int>(kept)), &item, sizeof item);
            seen.fill(probe, keyHash, kept);
        }
        qxini::listHeader(items)->count = static_cast<int>(kept);
        qxini::blockOf(open_)->keysMerged = 1;
        tagged_ = nullptr;
        return true;
    }

    // Appends a new item to the open section; its position, or 0 when memory
    // ran out (nothing is left allocated, the list unchanged).
    std::uint32_t appendItem(std::string_view key, std::string_view value, int line, std::uint32_t tag) {
        ItemPtr created(qxini::newParsedItem(chunks_, key, value, flags_));
        if (!created || !qxini::listReserveForAppend(open_->items)) return 0;
        created->line = line;
        const std::uint32_t position = qxini::listAppendReserved(open_->items, created.release());
        noteLength(position);
        if (tagged_ == open_ && qxini::blockOf(open_)->keysIndexed == 0) {
            // A scanned section has at most scanLimit items, for which the
            // tags have room; past that the section is indexed.
            if (tags_.size() < tags_.capacity())
                tags_.push_back(tag);
            else
                tagged_ = nullptr;
        }
        return position;
    }

    // Appends a new section; its position, or 0 when memory ran out (the
    // section is then freed, the list unchanged).
    std::uint32_t appendSection(std::string_view name) {
        IniSection *created = qxini::newParsedSection(chunks_, name, file_->sorted);
        if (created == nullptr) return 0;
        if (!qxini::listReserveForAppend(file_->sections)) {
            iniSectionDestroy(created);
            return 0;
        }
        const std::uint32_t position = qxini::listAppendReserved(file_->sections, created);
        noteLength(position);
        return position;
    }
    void noteLength(std::uint32_t length) {
        if (length > longest_) longest_ = length;
    }

    IniFile *file_;
    qxini::RecordChunks chunks_;
    qxini::GrowthBlock growth_;  // the block the open section's items grow in
    bool unique_;
    bool keysLater_;  // repeated keys are left for the sort to merge
    bool caseSensitive_;
    int flags_;
    qxini::NameIndex sections_;
    qxini::NameIndex items_;
    IniSection *open_ = nullptr;
    std::uint32_t openPosition_ = 0;
    // The tags of the items of one section (tagged_) in list order: a key's
    // tag is never 0, a continuation part's is 0.
    qxini::LibVector<std::uint32_t> tags_;
    const IniSection *tagged_ = nullptr;
    bool sawParts_ = false;
    std::uint32_t longest_ = 0;
    qxini::ParseObserver *observer_;
    const qxini::ReadLine *line_ = nullptr;
    struct Hint {
        std::string_view key;  // where the next line's key lies in the block
        std::uint64_t hash = 0;
    } hint_, next_;  // this line's, and the next line's
};

// What the rest of a parse needs to know of the lines read.
struct ReadSummary {
    bool sawParts = false;  // whether a key was a continuation part
    int longest = 0;        // the length of the longest list
};

// Reads every line.
template <bool observed>
int readLines(IniFile *file, IniLineReader *reader, int blockSize, qxini::ParseObserver *observer,
              ReadSummary *summary) {
    qxini::LineSource lines(reader, blockSize);
    Builder<observed> builder(file, observer);
    qxini::ReadLine read;
    const bool colonMode = (file->parseFlags & INI_PARSE_COLON) != 0;
    const bool hashComments = (file->parseFlags & INI_PARSE_HASH_COMMENTS) != 0;
    for (;;) {
        std::string_view text;
        int result = lines.next(&text);
        if (result <= 0) {
            *summary = {builder.sawParts(), builder.longest()};
            return result == 0 && !builder.finish() ? INI_ERR_NOMEM : result;
        }
        const int line = reader->lineCount;
        builder.expect(reader->next, static_cast<std::size_t>(reader->available > 0 ? reader->available : 0));
        qxini::LineParts parts = qxini::classifyLine(colonMode, text, hashComments);
        if constexpr (observed) {
            read.number = line;
            read.start = lines.lineStart(text.size());
            read.text = text;
            read.parts = parts;
            builder.reading(&read);
        }
        if (parts.kind == INI_LINE_EMPTY_VALUE) {
            parts.kind = (file->parseFlags & INI_PARSE_EMPTY_VALUES) != 0 ? INI_LINE_KEY : INI_LINE_INVALID;
        }
        if constexpr (observed) read.kind = parts.kind;
        switch (parts.kind) {
        case INI_LINE_SECTION: result = builder.section(parts.name, line); break;
        case INI_LINE_KEY: result = builder.item(parts.key, parts.value, line); break;
        case INI_LINE_INVALID:
            if (file->firstBadLine == -1) file->firstBadLine = line;
            if constexpr (observed) observer->line(read, nullptr, nullptr, 0);
            break;
        default:
            if constexpr (observed) observer->line(read, nullptr, nullptr, 0);
            break;
        }
        if (result < 0) return result;
    }
}

void emptyDocument(IniFile *file) {
    while (iniListCount(file->sections) > 0) {
        IniSection *section = nullptr;
        iniListRemove(file->sections, 0, &section);
        iniSectionDestroy(section);
    }
    file->firstBadLine = -1;
    file->current = nullptr;
}

}  // namespace

namespace qxini {

int parseObserved(IniFile *file, IniLineReader *reader, int blockSize, ParseObserver *observer) {
    if (file == nullptr || reader == nullptr) return INI_ERR_INVALID;
    emptyDocument(file);
    // The content is new, so is the base: iniLoadFile sets it once the load succeeds.
    qxini::clearBase(file);
    int result = 0;
    ReadSummary summary;
    try {
        result = observer != nullptr ? readLines<true>(file, reader, blockSize, observer, &summary)
                                     : readLines<false>(file, reader, blockSize, nullptr, &summary);
    } catch (const std::bad_alloc &) {
        result = INI_ERR_NOMEM;
    }
    if (result < 0) return result;
    // The room for the sort is taken first, while running out of memory
    // still leaves a document of whole lines, unjoined.
    qxini::SortSpace space;
    if (file->sorted == 1 && !space.reserve(summary.longest)) return INI_ERR_NOMEM;
    // Without continuation parts there is nothing to join.
    if (summary.sawParts) result = qxini::mergeContinuations(file, observer);
    if (result >= 0 && file->sorted == 1) {
        const bool keysLater = mergesKeysWhenSorted(file, observer != nullptr);
        qxini::sortDocument(file, space, keysLater ? qxini::mergeSortedEqualKeys : nullptr);
    }
    return result;
}

}  // namespace qxini

// Replaces the document's content with what the reader delivers; the option
// fields stay. Returns INI_OK or a negative code; on failure the sections and
// items read so far stay, unjoined and unsorted.
extern "C" int iniParse(IniFile *file, IniLineReader *reader) {
    return qxini::parseObserved(file, reader, INI_READ_BLOCK_SIZE, nullptr);
}
