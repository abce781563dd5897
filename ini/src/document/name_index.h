// The reader's index of names already seen during one parse: a flat,
// open-addressed table of 8-byte slots, each the low half of a name's hash
// beside the 1-based list position of its record. The caller checks a
// candidate against the record itself, so the table keeps no names and is
// freed as one block.
#ifndef QXINI_NAME_INDEX_H
#define QXINI_NAME_INDEX_H

#include <cstddef>
#include <cstdint>

namespace qxini {

class NameIndex {
public:
    NameIndex() = default;
    NameIndex(const NameIndex &) = delete;
    NameIndex &operator=(const NameIndex &) = delete;
    ~NameIndex();

    // Makes room for more positions; false (index unchanged) when memory
    // runs out. Call it before probe when the probe may lead to fill.
    bool reserve(std::size_t more = 1);

    // Where a name of this hash stands: found is the first registered
    // position for which matches(position) holds, or 0 with slot the place
    // where fill registers a new one (valid until the index next changes).
    struct Probe {
        std::uint32_t found;
        std::size_t slot;
    };
    template <typename Matches>
    Probe probe(std::uint64_t hash, Matches matches) const {
        if (slots_ == nullptr) return {0, 0};
        const auto tag = static_cast<std::uint32_t>(hash);
        for (std::size_t i = tag & mask_;; i = (i + 1) & mask_) {
            const std::uint64_t slot = slots_[i];
            if (slot == 0) return {0, i};
            if (static_cast<std::uint32_t>(slot >> 32) == tag) {
                const auto position = static_cast<std::uint32_t>(slot);
                if (matches(position)) return {position, i};
            }
        }
    }
    // Asks for the slot that a probe of this hash starts at to be brought
    // into the cache; a hint, which changes nothing.
    void prefetch(std::uint64_t hash) const {
        if (slots_ != nullptr) __builtin_prefetch(&slots_[static_cast<std::uint32_t>(hash) & mask_]);
    }
    // Registers position (not 0) at a probe's slot; reserve must have succeeded.
    void fill(const Probe &probe, std::uint64_t hash, std::uint32_t position) {
        slots_[probe.slot] = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(hash)) << 32) | position;
        ++used_;
    }

private:
    std::uint64_t *slots_ = nullptr;  // 0 marks a free slot
    std::size_t mask_ = 0;            // slot count - 1, a power of two minus one
    std::size_t used_ = 0;
};

}  // namespace qxini

#endif
