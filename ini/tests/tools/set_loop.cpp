// Test helper process: one writer of a shared file. Loads the file once,
// then COUNT times sets its own keys (WRITER0, WRITER1, WRITER2 in section
// "w", each to the round's number) and saves keeping the layout.
// Usage: set_loop TARGET WRITER COUNT. Exits 0 when every save succeeded,
// else 1 after printing the failing round and code.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "qxini/ini.h"

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: set_loop TARGET WRITER COUNT\n");
        return 2;
    }
    const char *target = argv[1];
    const std::string writer = argv[2];
    const int count = std::atoi(argv[3]);
    IniFile *file = iniCreate();
    if (file == nullptr || iniLoadFile(file, target) != 0) return 2;
    file->writeFlags |= INI_WRITE_KEEP_LAYOUT;
    int status = 0;
    for (int round = 1; round <= count && status == 0; ++round) {
        const std::string value = std::to_string(round);
        for (int slot = 0; slot < 3; ++slot) {
            const std::string key = writer + std::to_string(slot);
            if (iniSetValue(file, "w", key.c_str(), value.c_str(), 0) != 1) status = 1;
        }
        const int saved = iniSaveFile(file, target);
        if (saved != 0) {
            std::fprintf(stderr, "set_loop %s: round %d: save gave %d (%s)\n", writer.c_str(), round, saved,
                         iniErrorText(saved));
            status = 1;
        }
    }
    iniDestroy(file);
    return status;
}
