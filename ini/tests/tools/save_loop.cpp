// Test helper process: saves the sample document of one letter to a target
// again and again, as another program sharing the directory would.
// Usage: save_loop TARGET LETTER COUNT (COUNT 0: until killed). Exits 0 when
// every save succeeded, 1 after printing the codes of the failed ones.
#include <cstdio>
#include <cstdlib>
#include <map>

#include "qxini/ini.h"
#include "tools/sample_documents.h"

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: save_loop TARGET LETTER COUNT\n");
        return 2;
    }
    IniFile *file = qxsample::buildSample(argv[2][0]);
    if (file == nullptr) return 2;
    const long count = std::strtol(argv[3], nullptr, 10);
    std::map<int, int> failures;
    for (long i = 0; count == 0 || i < count; ++i) {
        const int result = iniSaveFile(file, argv[1]);
        if (result != 0) ++failures[result];
    }
    iniDestroy(file);
    for (const auto &[code, times] : failures) std::fprintf(stderr, "save failed with %d: %d times\n", code, times);
    return failures.empty() ? 0 : 1;
}
