// Real failures of the library's file operations, for tests that run with full
// rights: while alive, the platform layer's fault hook refuses every operation
// of one kind (or only those on one path) as the system would.
#ifndef QXINI_TESTS_FILE_FAULTS_H
#define QXINI_TESTS_FILE_FAULTS_H

#include <string>

#include "platform/file.h"

namespace qxtest {

class FileFaults {
public:
    using Operation = qxini::platform::FileOperation;
    // Fails each operation of that kind; with a path, only those on it.
    explicit FileFaults(Operation operation, std::string path = {});
    ~FileFaults();
    FileFaults(const FileFaults &) = delete;
    FileFaults &operator=(const FileFaults &) = delete;

    // How many operations were refused so far.
    int fired() const { return fired_; }

private:
    static bool hook(Operation operation, const char *path, void *context);
    Operation operation_;
    std::string path_;
    int fired_ = 0;
};

}  // namespace qxtest

#endif
