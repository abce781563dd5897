// Temporary folders and whole-file reads and writes of the tests.
#include "qxtest/files.h"

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>

namespace qxtest {

TempDir::TempDir(const std::string &prefix)
{
    // Several test processes may run at once: a random part keeps their names apart,
    // a counter the folders of one process.
    static std::atomic<unsigned> serial{0};
    std::random_device device;
    std::mt19937_64 random(device());
    for (;;) {
        auto candidate = std::filesystem::temp_directory_path() /
                         (prefix + "-" + std::to_string(random() % 100000000) + "-" + std::to_string(serial++));
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error)) {
            path_ = candidate;
            return;
        }
    }
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void writeFile(const std::filesystem::path &path, const std::string &bytes)
{
    std::error_code ignored;  // a parent that cannot be made shows as a failed write
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), ignored);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace qxtest
