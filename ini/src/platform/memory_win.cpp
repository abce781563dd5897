// Windows gives large pages only to programs holding a privilege, and only
// through allocations of its own, not to blocks from the allocation hook: the
// hint does nothing here.
#include "platform/memory.h"

namespace qxini::platform {

void adviseLargePages(void *, std::size_t) {}

std::size_t largePageBytes() { return 0; }

}  // namespace qxini::platform
