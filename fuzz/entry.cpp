// The libFuzzer entry of one fuzz target; the build names the body.
#include "targets.h"

#ifndef QX_FUZZ_BODY
#error QX_FUZZ_BODY must name the target's body
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    return qxfuzz::QX_FUZZ_BODY(data, size);
}
