// The write-fault hook and the output wrappers that consult it before each
// write, flush and sync of the library.
#include "writing/output.h"

#include "platform/file.h"
#include "qxini/ini.h"

namespace qxini {
namespace {

IniWriteFaultFn faultHook = nullptr;
void *faultContext = nullptr;

bool refused(int kind) { return faultHook != nullptr && faultHook(kind, faultContext) != 0; }

}  // namespace

bool writeBytes(std::FILE *stream, const char *bytes, std::size_t length) {
    if (refused(INI_IO_WRITE)) return false;
    return std::fwrite(bytes, 1, length, stream) == length;
}

bool writeRefused() { return refused(INI_IO_WRITE); }

bool writeGathered(std::FILE *stream, const char *bytes, std::size_t length) {
    return std::fwrite(bytes, 1, length, stream) == length;
}

bool flushStream(std::FILE *stream) {
    if (refused(INI_IO_FLUSH)) return false;
    return std::fflush(stream) == 0;
}

bool syncStream(std::FILE *stream) {
    if (refused(INI_IO_FLUSH)) return false;
    return platform::syncToDisk(stream);
}

}  // namespace qxini

extern "C" void iniSetWriteFault(IniWriteFaultFn hook, void *context) {
    qxini::faultHook = hook;
    qxini::faultContext = hook != nullptr ? context : nullptr;
}
