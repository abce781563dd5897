// The library's only view of the operating system's memory: a hint for the
// large blocks of a load of a long file (the name index and the sort's room,
// touched at random, the blocks records are carved from, a file's whole text;
// which blocks are large is core/large_blocks.h's to say). One implementation
// per platform (memory_posix.cpp, memory_win.cpp); the blocks themselves still
// come from the allocation hook.
#ifndef QXINI_PLATFORM_MEMORY_H
#define QXINI_PLATFORM_MEMORY_H

#include <cstddef>

namespace qxini::platform {

// Asks for the block (bytes long, just allocated and not yet touched) to be
// backed by large pages where the system offers them: touching it then takes
// few page faults, and at random misses the address cache less often. A hint: it changes nothing the
// program can see, and a system or a block that cannot take it ignores it.
void adviseLargePages(void *block, std::size_t bytes);

// The size of the large pages that adviseLargePages may get, or 0 where it
// gets none. A block that starts on such a boundary can be backed by them
// whole; one that does not, only in the pages that lie wholly inside it.
std::size_t largePageBytes();

}  // namespace qxini::platform

#endif
