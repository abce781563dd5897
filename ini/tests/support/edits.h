// Edits of a document as values, for the tables of cases that edit a loaded
// document and then save it: each asserts that its call succeeded.
#ifndef QXINI_TESTS_EDITS_H
#define QXINI_TESTS_EDITS_H

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "qxini/ini.h"

namespace qxtest {

using Edit = std::function<void(IniFile *)>;

inline Edit set(const char *section, const char *key, std::string value, int quote = 0) {
    return [=](IniFile *file) { ASSERT_EQ(iniSetValue(file, section, key, value.c_str(), quote), 1); };
}
inline Edit removeKey(const char *section, const char *key) {
    return [=](IniFile *file) { ASSERT_EQ(iniRemoveItem(file, section, key), 1); };
}
inline Edit removeSection(const char *section) {
    return [=](IniFile *file) { ASSERT_EQ(iniRemoveSection(file, section), 1); };
}

}  // namespace qxtest

#endif
