// Test helper process: saves the sample document of one letter to a target
// again and again, as another program sharing the directory would.
// Usage: save_loop TARGET LETTER COUNT [OPTIONS]: COUNT saves that succeed or
// fail other than with the tolerated code (0: until killed).
//   --flags N      writeFlags of the saves (default INI_WRITE_DEFAULT)
//   --sections N   size of the sample document (default the small one)
//   --ready PATH   create PATH once the document is built, before the first save
//   --tolerate C   a save failing with code C is not a failure (it is counted)
//   --stop         end at the first failure instead of going on
// Exits 0 when every save succeeded or failed with the tolerated code and at
// least one succeeded; otherwise 1 after printing the codes of the failures.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "qxini/ini.h"
#include "tools/sample_documents.h"

namespace {

struct Options {
    unsigned long flags = INI_WRITE_DEFAULT;
    int sections = qxsample::smallSample;
    const char *ready = nullptr;
    int tolerated = 0;
    bool stop = false;
};

bool parseOptions(int argc, char **argv, Options *options) {
    for (int i = 4; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--stop") == 0) {
            options->stop = true;
        } else if (std::strcmp(argv[i], "--flags") == 0 && hasValue) {
            options->flags = std::strtoul(argv[++i], nullptr, 0);
        } else if (std::strcmp(argv[i], "--sections") == 0 && hasValue) {
            options->sections = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--ready") == 0 && hasValue) {
            options->ready = argv[++i];
        } else if (std::strcmp(argv[i], "--tolerate") == 0 && hasValue) {
            options->tolerated = std::atoi(argv[++i]);
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    Options options;
    if (argc < 4 || !parseOptions(argc, argv, &options)) {
        std::fprintf(stderr, "usage: save_loop TARGET LETTER COUNT [--flags N] [--sections N] "
                             "[--ready PATH] [--tolerate CODE] [--stop]\n");
        return 2;
    }
    IniFile *file = qxsample::buildSample(argv[2][0], options.sections);
    if (file == nullptr) return 2;
    file->writeFlags = static_cast<uint32_t>(options.flags);
    if (options.ready != nullptr) {
        std::FILE *ready = std::fopen(options.ready, "wb");
        if (ready == nullptr) return 2;
        std::fclose(ready);
    }
    const long count = std::strtol(argv[3], nullptr, 10);
    std::map<int, long> failures;
    long saved = 0;
    for (long done = 0; count == 0 || done < count;) {
        const int result = iniSaveFile(file, argv[1]);
        if (result != 0) ++failures[result];
        if (result == 0) {
            ++saved;
        } else if (result == options.tolerated) {
            continue;  // another save holds the name; this one is tried again
        } else if (options.stop) {
            break;
        }
        ++done;
    }
    iniDestroy(file);
    bool failed = saved == 0;
    for (const auto &[code, times] : failures) {
        std::fprintf(stderr, "save failed with %d: %ld times\n", code, times);
        if (code != options.tolerated) failed = true;
    }
    return failed ? 1 : 0;
}
