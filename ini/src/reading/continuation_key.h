// The one rule for which keys are numbered continuation parts ("Desc Line0002"),
// shared by the reader, which joins them, and the writer, which must never
// write a key that the reader would take apart.
#ifndef QXINI_CONTINUATION_KEY_H
#define QXINI_CONTINUATION_KEY_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/format.h"

namespace qxini {

struct ContinuationKey {
    bool valid = false;
    std::int32_t part = 0;
    // Length of the base key: the text before the marker, trailing blanks
    // removed as from every key.
    std::size_t baseLength = 0;
};

// Whether key is "<base> Line<digits>", the digits running to the end of the
// key and forming a number that fits a signed 32-bit long. The marker is the
// last " Line" of the key, so that a base key that itself contains " Line"
// ("Command Line") is recovered from what the writer made of it.
ContinuationKey parseContinuationKey(std::string_view key);

// A quick test that every continuation key passes: the key ends in digits
// with " Line" right before them. Lets the reader and the writer skip
// parseContinuationKey for almost every key.
inline bool mayBeContinuationKey(std::string_view key) {
    std::size_t digits = key.size();
    while (digits > 0 && key[digits - 1] >= '0' && key[digits - 1] <= '9') --digits;
    return digits < key.size() && key.substr(0, digits).ends_with(continuationMarker);
}

// Whether key is a continuation part, the quick test first.
inline bool isContinuationKey(std::string_view key) {
    return mayBeContinuationKey(key) && parseContinuationKey(key).valid;
}

}  // namespace qxini

#endif
