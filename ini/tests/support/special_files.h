// Files that are not regular files, for the tests that loading refuses them:
// a FIFO, and the device paths of the platform. With process.cpp the only
// platform code of the tests.
#ifndef QXINI_TESTS_SPECIAL_FILES_H
#define QXINI_TESTS_SPECIAL_FILES_H

#include <string>
#include <vector>

namespace qxtest {

// Makes a FIFO at path; false where the platform has none (Windows) or on failure.
bool makeFifo(const std::string &path);

// Opens and closes the writing end of the FIFO at path, which frees a reader
// blocked in its open.
void releaseFifoReader(const std::string &path);

// Device paths that open like files: /dev/null and /dev/zero, or NUL.
std::vector<std::string> devicePaths();

}  // namespace qxtest

#endif
