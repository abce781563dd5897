// How the document's records lie in memory. Every item and section is one
// record that begins with its public part; behind it the library keeps the
// length of the name and, for records read from text, the name (and an
// item's value) in the same record, which is carved from a chunk (chunks.h).
// Texts that lie in the record are freed with it; a text stored later in
// their place is a block of its own.
#ifndef QXINI_RECORDS_H
#define QXINI_RECORDS_H

#include <cstdint>
#include <string_view>

#include "core/alloc.h"
#include "document/chunks.h"
#include "qxini/ini.h"

namespace qxini {

// Kept to the public record and two words (32 bytes on a 64-bit system): a
// load makes one for every key line, and what the reader needs of a key while
// it reads (its length, its hash) it derives or keeps by itself.
struct ItemBlock {
    IniItem item;
    std::uint32_t textBytes;    // bytes of text behind the record (0: texts are separate)
    std::uint32_t chunkOffset;  // distance from the start of its chunk; 0: a block of its own
};
static_assert(sizeof(ItemBlock) == sizeof(IniItem) + 2 * sizeof(std::uint32_t));

struct SectionBlock {
    IniSection section;
    IniList list;  // the storage record of `items`, unless replaced
    std::uint32_t textBytes;
    std::uint32_t nameLength;
    std::uint32_t chunkOffset;
    std::uint32_t keysIndexed;  // the reader finds its keys through its index
    // In a load that leaves repeated keys for the sort: the reader merges
    // this section's repeated keys as they come (it has continuation parts).
    std::uint32_t keysMerged;
};

inline ItemBlock *blockOf(IniItem *item) { return reinterpret_cast<ItemBlock *>(item); }
inline const ItemBlock *blockOf(const IniItem *item) { return reinterpret_cast<const ItemBlock *>(item); }
inline SectionBlock *blockOf(IniSection *section) { return reinterpret_cast<SectionBlock *>(section); }

// Whether text lies in the block behind record (and so must not be freed alone).
template <typename Block>
bool inBlock(const Block *block, const char *text) {
    const auto *start = reinterpret_cast<const char *>(block + 1);
    return text >= start && text < start + block->textBytes;
}

// Frees a text of the record unless it lies in the record's block.
void releaseText(const ItemBlock *block, char *text);
void releaseText(const SectionBlock *block, char *text);

// Frees the record itself (carved or a block of its own), not its texts.
template <typename Block>
void releaseRecord(Block *block) {
    if (block->chunkOffset != 0)
        releaseCarved(block, block->chunkOffset);
    else
        release(block);
}

// The value without the enclosing pair of quotes that quoteFlags strip, and
// that quote (0 when none is stripped), as iniStripQuotes decides: what a
// record read from text stores of a line's raw value.
std::string_view unquoted(std::string_view value, int quoteFlags, int32_t *quote);

// An item read from text: key and value (both already trimmed; the value's
// enclosing quotes are stripped by quoteFlags) in one block, line -1. None
// when memory runs out.
IniItem *newParsedItem(RecordChunks &chunks, std::string_view key, std::string_view value, int quoteFlags);

// A section read from text: its name (already trimmed) in the block, an empty
// item list, line -1. None when memory runs out (nothing left allocated).
IniSection *newParsedSection(RecordChunks &chunks, std::string_view name, int sorted);

// Gives the item a new value (already trimmed), stripping quotes by
// quoteFlags; the old value is released once the new one is in place. False
// (item unchanged) when memory runs out. Writes over the old value in the
// block when the new one fits there.
bool replaceParsedValue(IniItem *item, std::string_view value, int quoteFlags);

}  // namespace qxini

#endif
