// FIFOs and device paths for the tests: mkfifo and /dev on POSIX; Windows has
// no FIFO in the file system, only its device names.
#include "support/special_files.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qxtest {

#ifdef _WIN32

bool makeFifo(const std::string &) { return false; }
void releaseFifoReader(const std::string &) {}
std::vector<std::string> devicePaths() { return {"NUL"}; }

#else

bool makeFifo(const std::string &path) { return ::mkfifo(path.c_str(), 0600) == 0; }

void releaseFifoReader(const std::string &path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
}

std::vector<std::string> devicePaths() { return {"/dev/null", "/dev/zero"}; }

#endif

}  // namespace qxtest
