// The comparison's input files: generated INI text of a given shape, the keys
// every driver looks up in it, and the digest of the answers a library that
// merges repeated names (the later value winning) must give.
#ifndef QXINI_COMPARE_GENERATE_H
#define QXINI_COMPARE_GENERATE_H

#include <string>

namespace compare {

struct Shape {
    std::string name;   // file name stem
    std::string title;  // what the table calls it
    int sections = 0;
    int keysPerSection = 0;
    bool repeated = false;    // every header twice, one key in ten written twice
    bool longValues = false;  // values of 2 to 8 KB
};

// Writes dir/NAME.ini and dir/NAME.keys (1,000 lookups, one in twenty of an
// absent key); returns the digest of the expected answers, or "" on failure.
std::string generate(const Shape &shape, const std::string &dir);

}  // namespace compare

#endif
