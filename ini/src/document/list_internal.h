// Internal view of an IniList's block: the header in front, the slots after it.
// The slots start 28 bytes in, so element values are always moved with memcpy
// (never through a typed pointer, which could be misaligned).
#ifndef QXINI_LIST_INTERNAL_H
#define QXINI_LIST_INTERNAL_H

#include <cstdint>
#include <cstring>

#include "qxini/ini.h"

namespace qxini {

inline IniListHeader *listHeader(const IniList *list) { return reinterpret_cast<IniListHeader *>(list->bytes); }

// Address of 1-based slot position.
inline std::uint8_t *listSlot(const IniList *list, int position) {
    const IniListHeader *header = listHeader(list);
    return list->bytes + INI_LIST_HEADER_BYTES +
           static_cast<std::size_t>(position - 1) * static_cast<std::size_t>(header->elementSize);
}

// The pointer stored in a slot of one of the document's lists.
template <typename T>
T *slotPointer(const void *slot) {
    T *value = nullptr;
    std::memcpy(&value, slot, sizeof value);
    return value;
}

// The record pointer at 1-based position, or none when it names no element.
template <typename T>
T *listAt(const IniList *list, int position) {
    T *value = nullptr;
    iniListGet(list, position, &value);
    return value;
}

// Makes the record an empty list of 8-byte elements with its own 28-byte
// block; false (nothing allocated) when memory runs out.
bool listInit(IniList *list);

// Grows the block so that at least one more element fits without a further
// reallocation, doubling the capacity (the block stays 28 + capacity * size
// bytes). Used by the reader, whose lists can hold very many elements; true
// when a slot is free, false (nothing changed) when memory ran out.
bool listReserveForAppend(IniList *list);

// The reader's lists grow by doubling while it appends to them. When it
// leaves a list, the elements move into a block of their own number of slots
// and the grown block waits here for the next list the reader appends to, so
// a document keeps no spare slots and each section does not grow anew.
class GrowthBlock {
public:
    GrowthBlock() = default;
    GrowthBlock(const GrowthBlock &) = delete;
    GrowthBlock &operator=(const GrowthBlock &) = delete;
    ~GrowthBlock();

    // Moves the list into a block of its own length, keeping the one it
    // leaves (or the larger of it and the one kept); false (the list as it
    // was) when memory runs out.
    bool fit(IniList *list);
    // Moves the list into the kept block when that has more slots than the
    // list holds, so that appending to it starts there.
    void lend(IniList *list);

private:
    std::uint8_t *block_ = nullptr;
};

// Appends a record pointer after listReserveForAppend made room; returns its
// 1-based position.
inline std::uint32_t listAppendReserved(IniList *list, const void *record) {
    IniListHeader *header = listHeader(list);
    std::memcpy(listSlot(list, header->count + 1), &record, sizeof record);
    return static_cast<std::uint32_t>(++header->count);
}

// Removes the elements at positions first..last (1-based, within 1..count)
// with one move of the slots behind them; the removed values are not touched.
void listRemoveRange(IniList *list, int first, int last);

}  // namespace qxini

#endif
