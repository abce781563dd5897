// Document and list helpers of the INI tests and fuzz targets: owning
// pointers, documents loaded from text written to disk, a text rendering of
// whole documents and lists for comparing them at once, a write-fault counter
// over the library's hook, and listings of a test folder.
#ifndef QXTEST_DOCUMENTS_H
#define QXTEST_DOCUMENTS_H

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "qxini/ini.h"

namespace qxtest {

struct DocumentDeleter {
    void operator()(IniFile *file) const { iniDestroy(file); }
};
using Document = std::unique_ptr<IniFile, DocumentDeleter>;

struct ListDeleter {
    void operator()(IniList *list) const { iniListDestroy(list); }
};
using OwnedList = std::unique_ptr<IniList, ListDeleter>;

// A fresh document (never none: the test stops when creation fails).
Document newDocument();

// Writes text to path and loads it with the given parse flags; none when the
// load fails.
Document loadText(const std::string &path, const std::string &text, uint32_t parseFlags = INI_PARSE_DEFAULT);

// Whether dumpDocument shows where each record was read from. Without line
// numbers two documents read from different texts compare by content alone.
enum class LineNumbers { shown, hidden };

// One line per record in list order: "[name]" for a section, "key=value" for
// an item, each followed by "@line" when line numbers are shown, and " q34"
// or " q39" appended when the item has a quote. Reads the lists directly, so
// the document's `current` is left alone.
// Whether it shows each item's quote: a save may give a value another quote
// (one the reader strips) and still give it back as it was.
enum class Quotes { shown, hidden };
std::string dumpDocument(const IniFile *file, LineNumbers lines = LineNumbers::shown, Quotes quotes = Quotes::shown);

// The pointers stored in a list, in slot order.
std::vector<std::uintptr_t> listElements(const IniList *list);

// A list holding the given values as its elements (8 bytes each).
IniList *makeList(const std::vector<std::uintptr_t> &values);

// Makes the Nth write or flush (counted together from construction, 1-based)
// fail through iniSetWriteFault; 0 never fails. One alive at a time.
class WriteFaults {
public:
    explicit WriteFaults(int failAt = 0);
    ~WriteFaults();
    WriteFaults(const WriteFaults &) = delete;
    WriteFaults &operator=(const WriteFaults &) = delete;

    int writes() const { return writes_; }
    int flushes() const { return flushes_; }
    bool failed() const { return failed_; }

private:
    static int hook(int kind, void *context);
    int failAt_;
    int writes_ = 0;
    int flushes_ = 0;
    bool failed_ = false;
};

// The names of the entries of a folder, sorted.
std::vector<std::string> folderEntries(const std::filesystem::path &folder);

}  // namespace qxtest

#endif
