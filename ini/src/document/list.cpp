// IniList: an ordered array of fixed-size elements behind a 28-byte header,
// addressed by 1-based positions (-1 the first element, 0 the last). Lists
// hold record pointers they never free; searching and sorting are in
// list_search.cpp.
#include <climits>
#include <cstring>
#include <utility>

#include "core/alloc.h"
#include "document/list_internal.h"
#include "qxini/ini.h"

namespace {

constexpr int32_t pointerElementSize = 8;
constexpr uint32_t reservedWord1 = 10;
constexpr uint32_t reservedWord2 = 4;

int listCountOf(const IniList *list) {
    return list == nullptr || list->bytes == nullptr ? 0 : qxini::listHeader(list)->count;
}

// The 1-based position that a get or remove names, or 0 when it names none.
int resolveExisting(const IniList *list, int position) {
    int count = listCountOf(list);
    if (count == 0) return 0;
    if (position == -1) return 1;
    if (position == 0) return count;
    return position >= 1 && position <= count ? position : 0;
}

std::size_t slotOffset(const IniListHeader *header, int position) {
    return INI_LIST_HEADER_BYTES +
           static_cast<std::size_t>(position - 1) * static_cast<std::size_t>(header->elementSize);
}

// Resizes the block to hold capacity slots; false (list unchanged) on failure.
bool growTo(IniList *list, int64_t capacity) {
    IniListHeader *header = qxini::listHeader(list);
    if (capacity > INT32_MAX) return false;
    uint64_t size =
        INI_LIST_HEADER_BYTES + static_cast<uint64_t>(capacity) * static_cast<uint64_t>(header->elementSize);
    if (!iniBufferResize(list, size)) return false;
    qxini::listHeader(list)->capacity = static_cast<int32_t>(capacity);
    return true;
}

}  // namespace

// A new empty list of 8-byte elements, or none when memory runs out.
extern "C" IniList *iniListCreate(void) {
    qxini::Owned<IniList> list(static_cast<IniList *>(qxini::allocate(sizeof(IniList))));
    if (!list || !qxini::listInit(list.get())) return nullptr;
    return list.release();
}

// Frees the block and the record; the elements' targets are not touched.
extern "C" void iniListDestroy(IniList *list) { iniBufferDestroy(list); }

// Number of elements; 0 for none.
extern "C" int iniListCount(const IniList *list) { return listCountOf(list); }

// Copies the element at position into out; copies nothing when the position
// names no element.
extern "C" void iniListGet(const IniList *list, int position, void *out) {
    int resolved = resolveExisting(list, position);
    if (resolved == 0 || out == nullptr) return;
    std::memcpy(out, qxini::listSlot(list, resolved), static_cast<std::size_t>(qxini::listHeader(list)->elementSize));
}

// 1 when the element (or zeros for none) now stands at position, 0 when the
// position is beyond count + 1 or below -1, or memory ran out; a failure
// leaves the list exactly as it was. The element may lie inside the list.
extern "C" int iniListInsert(IniList *list, const void *element, int position) {
    if (list == nullptr || list->bytes == nullptr) return 0;
    IniListHeader *header = qxini::listHeader(list);
    const int count = header->count;
    if (header->elementSize <= 0) return 0;
    if (position == count + 1) position = 0;
    if (position > count || position < -1) return 0;

    // An element taken from this very block must survive the move below.
    const auto *source = static_cast<const uint8_t *>(element);
    bool inside = source != nullptr && source >= list->bytes && source < list->bytes + list->size;
    std::size_t sourceOffset = inside ? static_cast<std::size_t>(source - list->bytes) : 0;

    if (count >= header->capacity) {
        if (!growTo(list, static_cast<int64_t>(header->capacity) + 1)) return 0;
        header = qxini::listHeader(list);
    }
    if (position == -1) position = count > 0 ? 1 : 0;
    const int target = position == 0 ? count + 1 : position;
    const auto size = static_cast<std::size_t>(header->elementSize);
    if (target <= count) {
        std::size_t from = slotOffset(header, target);
        std::memmove(list->bytes + from + size, list->bytes + from,
                     static_cast<std::size_t>(count - target + 1) * size);
        if (inside && sourceOffset >= from && sourceOffset < slotOffset(header, count + 1)) {
            sourceOffset += size;
        }
    }
    uint8_t *slot = list->bytes + slotOffset(header, target);
    if (source == nullptr) {
        std::memset(slot, 0, size);
    } else {
        std::memmove(slot, inside ? list->bytes + sourceOffset : source, size);
    }
    header->count = count + 1;
    return 1;
}

// Copies the element at position into out (when out is not none) and closes
// the gap; the block never shrinks. Nothing happens when the position names
// no element.
extern "C" void iniListRemove(IniList *list, int position, void *out) {
    int resolved = resolveExisting(list, position);
    if (resolved == 0) return;
    if (out != nullptr) {
        std::memcpy(out, qxini::listSlot(list, resolved),
                    static_cast<std::size_t>(qxini::listHeader(list)->elementSize));
    }
    qxini::listRemoveRange(list, resolved, resolved);
}

namespace qxini {

bool listInit(IniList *list) {
    list->size = 0;
    list->bytes = static_cast<uint8_t *>(allocate(INI_LIST_HEADER_BYTES));
    if (list->bytes == nullptr) return false;
    list->size = INI_LIST_HEADER_BYTES;
    std::memset(list->bytes, 0, INI_LIST_HEADER_BYTES);
    IniListHeader *header = listHeader(list);
    header->magic = INI_LIST_MAGIC;
    header->reserved1 = reservedWord1;
    header->reserved2 = reservedWord2;
    header->capacity = 0;
    header->elementSize = pointerElementSize;
    header->count = 0;
    return true;
}

bool listReserveForAppend(IniList *list) {
    if (list == nullptr || list->bytes == nullptr) return false;
    const IniListHeader *header = listHeader(list);
    if (header->count < header->capacity) return true;
    int64_t capacity = header->capacity < 4 ? 4 : static_cast<int64_t>(header->capacity) * 2;
    if (capacity > INT32_MAX) capacity = INT32_MAX;
    return capacity > header->capacity && growTo(list, capacity);
}

GrowthBlock::~GrowthBlock() { release(block_); }

bool GrowthBlock::fit(IniList *list) {
    if (list == nullptr || list->bytes == nullptr) return true;
    IniListHeader *header = listHeader(list);
    if (header->count >= header->capacity) return true;
    const std::size_t size = slotOffset(header, header->count + 1);
    auto *fitted = static_cast<uint8_t *>(allocate(size));
    if (fitted == nullptr) return false;
    std::memcpy(fitted, list->bytes, size);
    std::uint8_t *left = list->bytes;
    list->bytes = fitted;
    list->size = size;
    listHeader(list)->capacity = listHeader(list)->count;
    // The larger of the block left and the one kept stays.
    if (block_ != nullptr &&
        reinterpret_cast<IniListHeader *>(left)->capacity > reinterpret_cast<IniListHeader *>(block_)->capacity)
        std::swap(block_, left);
    if (block_ == nullptr)
        block_ = left;
    else
        release(left);
    return true;
}

void GrowthBlock::lend(IniList *list) {
    if (block_ == nullptr || list == nullptr || list->bytes == nullptr) return;
    auto *kept = reinterpret_cast<IniListHeader *>(block_);
    const IniListHeader *header = listHeader(list);
    if (kept->capacity <= header->count) return;
    const int32_t capacity = kept->capacity;
    std::memcpy(block_, list->bytes, slotOffset(header, header->count + 1));
    kept->capacity = capacity;
    release(list->bytes);
    list->bytes = block_;
    list->size = slotOffset(kept, capacity + 1);
    block_ = nullptr;
}

void listRemoveRange(IniList *list, int first, int last) {
    IniListHeader *header = listHeader(list);
    const auto size = static_cast<std::size_t>(header->elementSize);
    std::size_t to = slotOffset(header, first);
    std::size_t from = slotOffset(header, last + 1);
    std::memmove(list->bytes + to, list->bytes + from, static_cast<std::size_t>(header->count - last) * size);
    header->count -= last - first + 1;
}

}  // namespace qxini
