// The size rule of a document's scratch buffer, which holds the text of the
// last decoded query: the size it is created with and never shrinks below,
// and how much larger than a text it may stay.
#ifndef QXINI_SCRATCH_H
#define QXINI_SCRATCH_H

#include <cstdint>

namespace qxini {

constexpr std::uint64_t scratchFloor = 256;
// A scratch buffer more than this much larger than the text is shrunk, so one
// long value does not keep a large buffer alive.
constexpr std::uint64_t scratchSlack = 1024;

}  // namespace qxini

#endif
