// The file-fault switch of the INI tests over the platform layer's hook.
#include "support/file_faults.h"

#include <utility>

namespace qxtest {

FileFaults::FileFaults(Operation operation, std::string path) : operation_(operation), path_(std::move(path)) {
    qxini::platform::setFileFault(&FileFaults::hook, this);
}

FileFaults::~FileFaults() { qxini::platform::setFileFault(nullptr, nullptr); }

bool FileFaults::hook(Operation operation, const char *path, void *context) {
    auto *self = static_cast<FileFaults *>(context);
    if (operation != self->operation_ || (!self->path_.empty() && self->path_ != path)) return false;
    ++self->fired_;
    return true;
}

}  // namespace qxtest
