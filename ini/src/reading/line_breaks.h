// The bytes that end a line for the reader (CR, LF and NUL), found fast: the
// reader splits its blocks with it, and the writer checks with it that a
// value stays on its line.
#ifndef QXINI_LINE_BREAKS_H
#define QXINI_LINE_BREAKS_H

namespace qxini {

// The first CR, LF or NUL in [from, end), or end.
const char *findTerminator(const char *from, const char *end);

}  // namespace qxini

#endif
