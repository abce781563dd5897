// The folder of a check's own that modules write into instead of the
// configuration's files: made empty for one run, removed with what it holds.
#ifndef QXCONF_SCRATCH_H
#define QXCONF_SCRATCH_H

#include <filesystem>
#include <string>

namespace qxconf {

class ScratchFolder {
public:
    // Makes a new folder in the system's temporary folder; empty() tells that it could not.
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    bool empty() const { return path_.empty(); }
    std::string path() const { return path_.string(); }
    // Why the folder could not be made.
    const std::string &reason() const { return reason_; }

private:
    std::filesystem::path path_;
    std::string reason_;
};

}  // namespace qxconf

#endif
