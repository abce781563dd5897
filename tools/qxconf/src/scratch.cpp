// A fresh scratch folder per check: a random name, taken only when the folder
// did not exist, so two checks running at once never share one.
#include "scratch.h"

#include <random>
#include <system_error>

namespace qxconf {

ScratchFolder::ScratchFolder()
{
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) {
        reason_ = "no temporary folder: " + error.message();
        return;
    }
    std::random_device random;
    for (int attempt = 0; attempt < 16; attempt++) {
        std::filesystem::path candidate = base / ("qxconf-check-" + std::to_string(random()));
        if (std::filesystem::create_directory(candidate, error)) {
            path_ = candidate;
            return;
        }
        if (error) {
            reason_ = candidate.string() + ": " + error.message();
            return;
        }
    }
    reason_ = "no free name in " + base.string();
}

ScratchFolder::~ScratchFolder()
{
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

}  // namespace qxconf
