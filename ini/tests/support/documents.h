// Helpers of the value, writer and save tests: documents owned by a smart
// pointer, documents loaded from text written to disk, a write-fault counter
// over the library's hook, and listings of a test folder.
#ifndef QXINI_TESTS_DOCUMENTS_H
#define QXINI_TESTS_DOCUMENTS_H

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

// A fresh document (never none: the test stops when creation fails).
Document newDocument();

// Writes text to path and loads it with the given parse flags; none when the
// load fails.
Document loadText(const std::string &path, const std::string &text,
                  uint32_t parseFlags = INI_PARSE_DEFAULT);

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

// Sections, keys, values and quotes of a document in list order, one line
// each, for comparing two documents.
std::string describe(IniFile *file);

}  // namespace qxtest

#endif
