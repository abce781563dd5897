// POSIX standard output already passes every byte as it is.
#include "platform/output_mode.h"

namespace qxini_tool {

void useByteForByteOutput() {}

}  // namespace qxini_tool
