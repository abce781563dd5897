// The save that keeps a file's layout, inside: the target's lines as the
// reader sees them (cut by the library's own line reader, so both agree), the
// document those lines make with each record's lines, and the edit of the
// lines that turns the target's text into one that reads as the document.
#ifndef QXINI_LAYOUT_H
#define QXINI_LAYOUT_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/lib_allocator.h"
#include "qxini/ini.h"
#include "core/text.h"
#include "document/fold.h"

namespace qxini::layout {

// Containers that allocate through the library's hook (they throw std::bad_alloc).
using Text = LibText;
template <typename T>
using Vector = LibVector<T>;

// Names are stored trimmed, so iniCompareText's equality is equality of the
// upper-case forms; maps find names by it without copying them.
struct FoldedHash {
    bool caseSensitive = false;
    std::size_t operator()(std::string_view name) const {
        return static_cast<std::size_t>(hashName(name, caseSensitive));
    }
};
struct FoldedEqual {
    bool caseSensitive = false;
    bool operator()(std::string_view a, std::string_view b) const {
        return a.size() == b.size() && sameName(a.data(), b.data(), a.size(), caseSensitive);
    }
};
template <typename T>
using FoldedMap = std::unordered_map<std::string_view, T, FoldedHash, FoldedEqual,
                                     LibAllocator<std::pair<const std::string_view, T>>>;

inline bool sameText(std::string_view a, std::string_view b, bool caseSensitive) {
    return FoldedEqual{caseSensitive}(a, b);
}

template <typename T>
FoldedMap<T> foldedMap(std::size_t buckets, bool caseSensitive) {
    return FoldedMap<T>(buckets, FoldedHash{caseSensitive}, FoldedEqual{caseSensitive});
}

struct DocumentCloser {
    void operator()(IniFile *file) const { iniDestroy(file); }
};
using Document = std::unique_ptr<IniFile, DocumentCloser>;

// One line of the target: content [start, end()) and break [end(),
// breakEnd()) of the text, the kind the reader took it as, and for a key
// line its key [keyStart, keyEnd) and raw value [valueStart, valueEnd),
// offsets into the content.
struct Line {
    std::size_t start = 0;
    std::uint32_t length = 0;
    std::uint8_t breakLength = 0;
    std::uint8_t kind = INI_LINE_INVALID;  // INI_LINE_EMPTY_VALUE already resolved by the parse flags
    std::int32_t raw = -1;                 // a key line's raw item, when it gave a value; a header's section
    std::uint32_t keyStart = 0;
    std::uint32_t keyEnd = 0;
    std::uint32_t valueStart = 0;
    std::uint32_t valueEnd = 0;

    std::size_t end() const { return start + length; }
    std::size_t breakEnd() const { return end() + breakLength; }
};

// The reader takes a break byte that directly follows a one-byte break of
// another kind for the second half of that break, so an empty line that an
// edit puts right after such a break (lines added or removed between them)
// would vanish. Whether lineBreak, followed by a line of nextLength bytes
// ending in nextBreak, needs that line's first break byte written once more,
// as the second half it is taken for, so that the empty line keeps its own.
inline bool breakNeedsItsHalf(std::string_view lineBreak, std::size_t nextLength, std::string_view nextBreak) {
    return lineBreak.size() == 1 && nextLength == 0 && !nextBreak.empty() && nextBreak.front() != lineBreak.front();
}

struct Lines {
    std::size_t bomLength = 0;  // 3 when the text begins with the UTF-8 mark
    std::size_t bodyStart = 0;  // after the mark and a leading break byte the reader skips
    Vector<Line> lines;
};

// A list of indices that holds one without allocating: almost every item of
// a file has one line. Sixteen bytes; more than one index lie in a block of
// the library's own (std::bad_alloc when there is none).
class Indices {
public:
    Indices() = default;
    Indices(const Indices &) = delete;
    Indices &operator=(const Indices &) = delete;
    Indices(Indices &&other) noexcept : size_(other.size_), capacity_(other.capacity_), one_(other.one_) {
        other.size_ = other.capacity_ = 0;
    }
    Indices &operator=(Indices &&other) noexcept {
        if (this != &other) {
            release();
            size_ = other.size_;
            capacity_ = other.capacity_;
            one_ = other.one_;
            other.size_ = other.capacity_ = 0;
        }
        return *this;
    }
    ~Indices() { release(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const int *begin() const { return capacity_ == 0 ? &one_.single : one_.many; }
    const int *end() const { return begin() + size_; }
    int operator[](std::size_t at) const { return begin()[at]; }
    int front() const { return *begin(); }
    void push_back(int index) {
        if (size_ == 0 && capacity_ == 0) {
            one_.single = index;
            size_ = 1;
            return;
        }
        if (capacity_ == 0 || size_ == capacity_) grow();
        one_.many[size_++] = index;
    }
    void append(const Indices &more) {
        for (int index : more) push_back(index);
    }
    void clear() {
        release();
        size_ = capacity_ = 0;
    }

private:
    // Moves the indices into a block with room for twice as many (at least
    // four); capacity_ is 0 while they lie in one_.
    void grow() {
        const std::uint32_t capacity = capacity_ == 0 ? 4 : capacity_ * 2;
        int *block = LibAllocator<int>().allocate(capacity);
        std::copy(begin(), end(), block);
        release();
        one_.many = block;
        capacity_ = capacity;
    }
    void release() {
        if (capacity_ != 0) LibAllocator<int>().deallocate(one_.many, capacity_);
    }

    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 0;
    union {
        int single;
        int *many;
    } one_{0};
};

// An item as one key line gave it while the lines were read: the line that
// gave its value, and the earlier lines of the same key that a repeated key
// replaced (continuation parts are never replaced this way; their joined
// keys are, see ModelItem).
struct RawItem {
    int quote = 0;  // of the value as the reader stored it (quotes stripped); see Editor::rawValue
    int valueLine = -1;
    int item = -1;  // the model item it gives to
    Indices replacedLines;
};

// An item of the document the text makes: one raw item, or a run of
// continuation lines joined into one.
struct ModelItem {
    const IniItem *record = nullptr;  // in the target's document
    bool joined = false;              // came from continuation lines (its key lost " LineNNNN")
    bool gone = false;                // joined or merged into another
    int next = -1;                    // the next item of its section
    Indices raws;                     // the raws that give the value, in list order
    // Raws of earlier items of an equal key that this one replaced once
    // joining made their keys equal; their lines give nothing.
    Indices replacedRaws;

    std::string_view key() const { return record->key != nullptr ? record->key : ""; }
    std::string_view value() const { return record->value != nullptr ? record->value : ""; }
};

struct ModelSection {
    std::string_view name;
    Vector<int> headers;  // header lines; none for the section of keys before any header
    int firstItem = -1;   // its items, linked through ModelItem::next in list order
    int lastItem = -1;
};

// The document of a text in the order the reader built it, with where every
// record came from. Raws and items of every section lie in one place each,
// so that a large file costs no allocation per section or item.
struct Model {
    Vector<ModelSection> sections;
    Vector<RawItem> raws;
    Vector<ModelItem> items;

    // The section's items, in list order.
    Vector<int> itemsOf(const ModelSection &section) const {
        Vector<int> order;
        for (int at = section.firstItem; at >= 0; at = items[static_cast<std::size_t>(at)].next) order.push_back(at);
        return order;
    }
};

// The target as the reader took it: the document its text makes (unsorted, with
// file's reading options), its lines, and which lines made which record.
// The model's texts are views into the text and the document.
struct Target {
    Document document;
    Lines lines;
    Model model;
};

// Reads text into out through one observed parse. INI_OK, 1 when a line is too
// long to be edited in place, or the parse's negative code.
int readTarget(const IniFile *file, std::string_view text, Target &out);

// Reads text into a new document with file's reading options, as
// iniLoadStream would read a file holding it (the UTF-8 mark skipped).
// INI_OK, INI_ERR_NOMEM or the parse's negative code.
int readText(const IniFile *file, std::string_view text, Document &out);

// The text that reads as file, made from text (read into target) by changing
// as few lines as it can. INI_OK with the text in out, 1 when the document's
// order cannot be reached by editing lines, or a negative code (INI_ERR_NOMEM,
// or INI_ERR_LINE_LENGTH when maxLineLength leaves no room for a part of a
// value). Once the edit is worked out the target's document and model are
// released, before the edited text is made; its lines stay.
int editText(const IniFile *file, std::string_view text, Target &target, Text &out);

// A stretch [at, at + length) of a text and the bytes that take its place.
// editInPlace gives one for each stretch of the edited text it changed, with
// what stood there before.
struct Splice {
    std::size_t at = 0;
    std::size_t length = 0;
    Text bytes;
};
using Splices = Vector<Splice>;

// A stretch [at, at + length) of a text.
struct Stretch {
    std::size_t at = 0;
    std::size_t length = 0;
};

// Where the quick edit below reads a text from (text_reader.h).
class ScanInput;

// The stretches of input's text to replace so that it reads as the document,
// when that is all the edit takes (as editInPlace below says), in the order
// of the text and apart: 0, 1 when the whole edit is needed, or a negative
// code. Whether the edited text reads as the document is for the caller to
// check; *sawParts tells whether a key line the scan read, if it read them
// all, was a continuation part.
int planInPlace(IniFile *file, ScanInput &input, Splices &pieces, bool *sawParts);

// The quick edit of a safe save made without the target's text in memory:
// the target, open for reading, its size and hash when the pieces were
// planned, and the pieces.
struct StreamCloser {
    void operator()(std::FILE *stream) const { std::fclose(stream); }
};
struct StreamedEdit {
    std::unique_ptr<std::FILE, StreamCloser> source;
    std::size_t bom = 0;  // the UTF-8 mark's length
    std::size_t size = 0;
    std::uint64_t hash = 0;
    Splices pieces;
};

// Plans the quick edit from the target's stream (size bytes, read from its
// start) into out: 0, 1 when it takes the whole text (an edit the quick one
// cannot make, a UTF-16 mark, a read that fails or gives other than size
// bytes, or a text with continuation parts, which only a whole read can
// tell reads as the document), or a negative code. The document's options
// are ones the line-by-line check takes (checksLineByLine).
int planStreamed(IniFile *file, std::FILE *stream, std::size_t size, StreamedEdit &out);

// Writes the target with the pieces into out, checking as it goes that the
// text reads as want: 0, 1 when it does not (or cannot be told so, or the
// target is not as it was when planned), so that the save must be made the
// whole way, or a negative code (INI_ERR_WRITE, INI_ERR_NOMEM). The target is
// closed once it has been read.
int writeStreamed(const IniFile *want, StreamedEdit &edit, std::FILE *out);

// Writes the document's logged changes into the lines of text, when that is
// all the edit takes: every change the document logged since its base gives
// a new value to a key that lies on one line of its section, or adds a key to
// a sorted section the text has, and every value fits one line. INI_OK with
// text edited and what it replaced in splices, 1 when the whole edit
// (editText) is needed, or a negative code; text is unchanged unless INI_OK.
// Whether the edited text reads as the document is for the caller to check.
int editInPlace(IniFile *file, Text &text, Splices &splices);

// Puts back into text what editInPlace replaced: INI_OK, or INI_ERR_NOMEM
// with text as edited.
int unsplice(Text &text, const Splices &splices);

// Whether two documents hold the same sections and items in the same order,
// names compared by want's rule, values and quotes byte for byte. Records of
// equal names may come in any order among themselves, as sorting leaves them.
bool sameDocument(const IniFile *want, const IniFile *got);

// Whether text, read with want's options, reads as want, told line by line
// without a document of its own: 1 when it does, 0 when this cannot tell (the
// reading would merge or join records, a line has no record of its own in
// want, want's lists are not strictly in order, or the read fails), or
// INI_ERR_NOMEM. Only a sorted document of unique names, read without
// INI_PARSE_COLON, is told at all.
int readsAsWithoutDocument(const IniFile *want, std::string_view text);
// The same for the text a line reader delivers (after any UTF-8 mark) in
// blocks of blockSize bytes.
int readsAsWithoutDocument(const IniFile *want, IniLineReader *reader, int blockSize);
// Whether want's options are ones that check takes.
bool checksLineByLine(const IniFile *want);

}  // namespace qxini::layout

#endif
