// The save that keeps a file's layout, inside: the target's lines as the
// reader sees them (cut by the library's own line reader, so both agree), the
// document those lines make with each record's lines, and the edit of the
// lines that turns the target's text into one that reads as the document.
#ifndef QXINI_LAYOUT_H
#define QXINI_LAYOUT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/lib_allocator.h"
#include "qxini/ini.h"
#include "core/text.h"

namespace qxini::layout {

// Containers that allocate through the library's hook (they throw std::bad_alloc).
using Text = LibText;
template <typename T>
using Vector = std::vector<T, LibAllocator<T>>;

inline std::string_view view(const Text &text) { return {text.data(), text.size()}; }

// Names are stored trimmed, so iniCompareText's equality is equality of the
// upper-case forms: maps look names up by that form.
inline Text lookupForm(std::string_view name, bool caseSensitive) {
    Text form(name);
    if (!caseSensitive)
        for (char &c : form) c = static_cast<char>(upper(c));
    return form;
}

struct TextHash {
    std::size_t operator()(const Text &text) const { return std::hash<std::string_view>()(view(text)); }
};
template <typename T>
using NameMapOf = std::unordered_map<Text, T, TextHash, std::equal_to<Text>, LibAllocator<std::pair<const Text, T>>>;
using NameMap = NameMapOf<int>;

// One line: content [start, end) and break [end, breakEnd) of the text. Key
// lines also give their key [keyStart, keyEnd) and raw value [valueStart,
// valueEnd), both offsets into the content.
struct Line {
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t breakEnd = 0;
    int kind = INI_LINE_INVALID;  // INI_LINE_EMPTY_VALUE already resolved by the parse flags
    Text name;                    // a header's section name
    Text key;
    Text value;  // trimmed, quotes not yet stripped
    std::size_t keyStart = 0;
    std::size_t keyEnd = 0;
    std::size_t valueStart = 0;
    std::size_t valueEnd = 0;
};

struct Lines {
    std::size_t bomLength = 0;  // 3 when the text begins with the UTF-8 mark
    std::size_t bodyStart = 0;  // after the mark and a leading break byte the reader skips
    Vector<Line> lines;
};

// Cuts text into lines and classifies them with the parse flags. 0, -12, or
// 1 when the cut does not cover the text exactly (the caller then gives up
// keeping the layout).
int splitLines(std::string_view text, uint32_t parseFlags, Lines &out);

// Reads text into file as iniLoadStream would read a file holding it (the
// UTF-8 mark skipped). 0 or the parse's negative code.
int parseText(IniFile *file, std::string_view text);

// An item line as the reader stored it: the line that gave its value, and the
// earlier lines of the same key that a repeated key replaced (continuation
// parts are never replaced this way; their joined keys are, see ModelItem).
struct RawItem {
    Text key;
    Text value;  // quotes stripped by the parse flags
    int quote = 0;
    int valueLine = -1;
    Vector<int> replacedLines;
};

// An item of the document the text makes: one raw item, or a run of
// continuation lines joined into one.
struct ModelItem {
    Text key;
    Text value;
    int quote = 0;
    bool joined = false;  // came from continuation lines (its key lost " LineNNNN")
    Vector<int> raws;     // indices into the section's raws that give the value, in list order
    // Raws of earlier items of an equal key that this one replaced once
    // joining made their keys equal; their lines give nothing.
    Vector<int> replacedRaws;
};

struct ModelSection {
    Text name;
    Vector<int> headers;  // header lines; none for the section of keys before any header
    Vector<RawItem> raws;
    Vector<ModelItem> items;
};

// The document of a text, unsorted, with where every record came from.
struct Model {
    Vector<ModelSection> sections;
};

// Builds the model of lines with file's reading options. 0 or -12.
int buildModel(const IniFile *file, const Lines &lines, Model &out);

// The text that reads as file, made from text by changing as few lines as it
// can. 0 with the text in out, 1 when the document's order cannot be reached
// by editing lines, or a negative code (-12, or -2 when maxLineLength leaves
// no room for a part of a value).
int editText(const IniFile *file, std::string_view text, const Lines &lines, const Model &model, Text &out);

// Whether two documents hold the same sections and items in the same order,
// names compared by want's rule, values and quotes byte for byte. Records of
// equal names may come in any order among themselves, as sorting leaves them.
bool sameDocument(const IniFile *want, const IniFile *got);

}  // namespace qxini::layout

#endif
