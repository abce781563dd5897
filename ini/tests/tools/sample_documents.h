// The documents that the multi-process save tests write: one per letter and
// size, each large enough that a partly written file could never pass for a
// whole one (20 sections make about 25 kB, 2400 about 3 MB).
#ifndef QXINI_TESTS_SAMPLE_DOCUMENTS_H
#define QXINI_TESTS_SAMPLE_DOCUMENTS_H

#include <string>

#include "qxini/ini.h"

namespace qxsample {

constexpr int smallSample = 20;
constexpr int largeSample = 2400;

// A new document for the letter, or none when out of memory.
inline IniFile *buildSample(char letter, int sections = smallSample) {
    IniFile *file = iniCreate();
    if (file == nullptr) return nullptr;
    for (int s = 0; s < sections; ++s) {
        const std::string section = std::string("Section") + letter + std::to_string(s);
        for (int k = 0; k < 12; ++k) {
            const std::string key = "key" + std::to_string(k);
            const std::string value = std::string(40 + k * 7, letter) + " in " + section;
            if (iniSetValue(file, section.c_str(), key.c_str(), value.c_str(), k % 3 == 0 ? '"' : 0) != 1) {
                iniDestroy(file);
                return nullptr;
            }
        }
    }
    return file;
}

}  // namespace qxsample

#endif
