// Checks on a document that every load must leave: names stored trimmed and
// not empty, sorted lists in comparator order, no two equal names with
// uniqueNames, and every section and item found by a lookup of its own name.
// Also a walk through every query, so that each runs on what was read.
#ifndef QXFUZZ_DOCUMENT_CHECKS_H
#define QXFUZZ_DOCUMENT_CHECKS_H

#include <string>

#include "qxini/ini.h"

namespace qxfuzz {

// Fails (see fail()) with the stage named when a promise is broken.
void checkLoadedDocument(IniFile *file, const std::string &stage);

// Runs every lookup and typed query on every section and item, and on the
// names given (which need not exist); checks what the answers promise.
void queryEverything(IniFile *file, const std::string &extraName);

// The document as text: sections and items in list order with key, value
// and quote (line numbers left out).
std::string describe(const IniFile *file);

}  // namespace qxfuzz

#endif
