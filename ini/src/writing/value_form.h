// How a value stands on its line so that the reader gives it back byte for
// byte: the quote around it, and the cut of a long value into continuation
// parts. The writer and the layout-keeping save both ask here, so that what
// one writes the other would write too.
#ifndef QXINI_VALUE_FORM_H
#define QXINI_VALUE_FORM_H

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/lib_allocator.h"

namespace qxini {

// Whether a line can hold the value at all: the reader ends lines at CR, LF
// and NUL, so a value holding one would end its line and start another.
bool valueFitsOneLine(std::string_view value);

// The quote to write around value so that a reader with parseFlags reads it
// back as it is: wanted (the item's own quote) when the reader strips that
// quote, else none when the bare value reads back (trimmed, no enclosing pair
// the reader would strip, empty only with INI_PARSE_EMPTY_VALUES), else a
// quote the reader strips. INI_ERR_EMPTY_NAME when no line carries it (a
// line break in it, or no quote the options strip where one is needed).
int valueQuote(std::string_view value, int wanted, std::uint32_t parseFlags);

// Whether the bare text reads back as itself under parseFlags (the reader
// trims every value and strips one enclosing pair of the quotes it strips).
bool readsBackBare(std::string_view text, std::uint32_t parseFlags);

using PartLengths = std::vector<std::size_t, LibAllocator<std::size_t>>;

// Cuts value into parts of at most room bytes, as the writer lays out
// continuation lines: all that is left when it is shorter than room, else the
// longest part ending just after splitChar (when not 0), else the longest
// part. Unquoted parts must each read back bare, and the cut looks ahead so
// that no choice leaves a rest that cannot be cut. An empty value is one
// empty part. 0, INI_ERR_LINE_LENGTH when no cut reads back, INI_ERR_NOMEM.
int cutParts(std::string_view value, std::size_t room, int splitChar, int quote, std::uint32_t parseFlags,
             PartLengths &out);

}  // namespace qxini

#endif
