// Checks on a document that every load must leave: names stored trimmed and
// not empty, sorted lists in comparator order, no two equal names with
// uniqueNames, and every section and item found by a lookup of its own name.
// Also a walk through every query, so that each runs on what was read.
#ifndef QXFUZZ_DOCUMENT_CHECKS_H
#define QXFUZZ_DOCUMENT_CHECKS_H

#include <string>

#include "qxini/ini.h"

namespace qxfuzz {

// Fails (see fail()) with the stage named when a promise is broken, and
// detail (the input that led there, say) after the reason.
void checkLoadedDocument(IniFile *file, const std::string &stage, const std::string &detail = {});

// Runs every lookup and typed query on every section and item, and on the
// names given (which need not exist); checks what the answers promise.
void queryEverything(IniFile *file, const std::string &extraName);

// The document as text: sections and items in list order with key, value
// and quote (line numbers left out).
std::string describe(const IniFile *file);

// Where describeNames lets records of equal names stand in any order among
// themselves: wherever they stand side by side (a layout-keeping save keeps
// the file's order, which a sort of equal names need not match), or only in
// sorted lists, where the place of a new record among its equals is
// unspecified (unsorted lists keep the order they were given).
enum class EqualNames { anyOrder, anyOrderInSortedLists };

// Where describeNames shows the section of the keys before any header (in
// colon mode "(null)" read or set without a header line): where the list
// holds it, or as a save writes it, without a header, so that it reads back
// first in an unsorted document and not at all when it has no keys.
enum class HeaderlessSection { inPlace, asSaved };

// describe() with names in the form under which the document's comparator
// finds them equal (a save may keep a name as a file spells it), records of
// equal names as equalNames says, quote characters shown when withQuotes.
std::string describeNames(const IniFile *file, EqualNames equalNames, bool withQuotes,
                          HeaderlessSection headerless = HeaderlessSection::inPlace);

}  // namespace qxfuzz

#endif
