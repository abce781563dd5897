// The one road by which the library's output reaches a file: every write,
// flush and sync first asks the write-fault hook, so tests can make the Nth
// output operation of a save fail and check what is left on disk.
#ifndef QXINI_OUTPUT_H
#define QXINI_OUTPUT_H

#include <cstddef>
#include <cstdio>

namespace qxini {

// Writes all length bytes; false when the hook refuses or fewer were stored.
bool writeBytes(std::FILE *stream, const char *bytes, std::size_t length);

// For a writer that gathers many writes into one: writeRefused asks the hook
// about one write (true when it refuses), and writeGathered stores bytes whose
// writes were each asked about, without asking again; false when fewer were stored.
bool writeRefused();
bool writeGathered(std::FILE *stream, const char *bytes, std::size_t length);

// Flushes the stream's buffer to the system; false on failure.
bool flushStream(std::FILE *stream);

// Forces the stream's data, already flushed, to the disk; false on failure.
bool syncStream(std::FILE *stream);

}  // namespace qxini

#endif
