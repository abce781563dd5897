// Renders a document as text (sections and items in list order with their
// line numbers and quotes), so tests can compare whole documents at once.
#ifndef QXINI_TESTS_DOCUMENT_DUMP_H
#define QXINI_TESTS_DOCUMENT_DUMP_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qxini/ini.h"

namespace qxtest {

struct DocumentCloser {
    void operator()(IniFile *file) const { iniDestroy(file); }
};
using OwnedDocument = std::unique_ptr<IniFile, DocumentCloser>;

struct ListCloser {
    void operator()(IniList *list) const { iniListDestroy(list); }
};
using OwnedList = std::unique_ptr<IniList, ListCloser>;

// One line per record: "[name]@line" for a section, "key=value@line" for an
// item, with " q34" or " q39" appended when the item has a quote.
std::string dumpDocument(const IniFile *file);

// The pointers stored in a list, in slot order.
std::vector<std::uintptr_t> listElements(const IniList *list);

// A list holding the given values as its elements (8 bytes each).
IniList *makeList(const std::vector<std::uintptr_t> &values);

}  // namespace qxtest

#endif
