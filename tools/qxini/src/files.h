// How qxini reads and writes INI files: the reader's settings from the
// command line, documents owned by RAII, and saves through the library's safe
// save (or, for --dry-run, into a scratch copy whose text is returned).
#ifndef QXINI_TOOL_FILES_H
#define QXINI_TOOL_FILES_H

#include <memory>
#include <string>

#include <qxini/ini.h>

namespace qxini_tool {

struct ReaderSettings {
    bool colon = false;
    bool caseSensitive = false;
    bool singleQuotes = false;
    bool emptyValues = false;
    bool hashComments = false;
};

struct DocumentDeleter {
    void operator()(IniFile *file) const { iniDestroy(file); }
};
using Document = std::unique_ptr<IniFile, DocumentDeleter>;

// A new empty document with the reader's settings; none when out of memory.
Document newDocument(const ReaderSettings &settings);

// Loads path into a new document. INI_OK with the document, or the library's code.
int loadDocument(const std::string &path, const ReaderSettings &settings, Document &out);

// "cannot load FILE: TEXT (QX-INI error CODE)" and the like.
std::string failure(const std::string &what, const std::string &path, int code);

// Writer settings of every qxini save, those of the module's write-back:
// values are never split into continuation lines.
void useWriteBackSettings(IniFile *file, bool keepLayout);

// Saves file to path with the library's safe save; with dryRun the save goes
// to a scratch copy of path instead and *written receives the text it wrote.
// INI_OK or the library's code (INI_ERR_ACCESS also when the scratch copy cannot be made).
int saveDocument(IniFile *file, const std::string &path, bool dryRun, std::string *written);

// The file's bytes; empty when it cannot be read.
std::string readBytes(const std::string &path);

// Whether a file or folder is at path (false also when that cannot be told).
bool exists(const std::string &path);

}  // namespace qxini_tool

#endif
