// The fault hook of the platform file layer (platform/file.h), shared by its
// POSIX and Windows sides: tests make an open, creation, rename or removal
// fail for real, which running with full rights never would.
#include "platform/file.h"

namespace qxini::platform {
namespace {

FileFaultFn faultHook = nullptr;
void *faultContext = nullptr;

}  // namespace

void setFileFault(FileFaultFn hook, void *context) {
    faultHook = hook;
    faultContext = hook != nullptr ? context : nullptr;
}

bool fileFaultFires(FileOperation operation, const char *path) {
    return faultHook != nullptr && faultHook(operation, path, faultContext);
}

}  // namespace qxini::platform
