// Loading with the command line's reader settings, and saving for real or
// into a scratch folder for --dry-run.
#include "files.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace qxini_tool {

namespace fs = std::filesystem;

// Double quotes are read whatever the settings say. The flags are set before any load because
// loadDocument reads the file into this same document.
Document newDocument(const ReaderSettings &settings) {
    Document file(iniCreate());
    if (!file) return file;
    file->parseFlags = INI_PARSE_DOUBLE_QUOTES | (settings.singleQuotes ? INI_PARSE_SINGLE_QUOTES : 0) |
                       (settings.emptyValues ? INI_PARSE_EMPTY_VALUES : 0) | (settings.colon ? INI_PARSE_COLON : 0) |
                       (settings.hashComments ? INI_PARSE_HASH_COMMENTS : 0);
    file->caseSensitive = settings.caseSensitive ? 1 : 0;
    return file;
}

// A failed load still leaves a document in out, so callers must go by the code, not by whether out
// is set.
int loadDocument(const std::string &path, const ReaderSettings &settings, Document &out) {
    out = newDocument(settings);
    if (!out) return INI_ERR_NOMEM;
    return iniLoadFile(out.get(), path.c_str());
}

std::string failure(const std::string &what, const std::string &path, int code) {
    return what + " " + path + ": " + iniErrorText(code) + " (QX-INI error " + std::to_string(code) + ")";
}

void useWriteBackSettings(IniFile *file, bool keepLayout) {
    file->maxLineLength = -1;
    file->splitChar = 0;
    file->writeFlags = INI_WRITE_DEFAULT | (keepLayout ? INI_WRITE_KEEP_LAYOUT : 0);
}

// Binary mode keeps CR LF as it stands, which the diff needs to show a changed line break.
std::string readBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool exists(const std::string &path) {
    std::error_code error;
    return fs::exists(path, error);
}

int saveDocument(IniFile *file, const std::string &path, bool dryRun, std::string *written) {
    if (!dryRun) return iniSaveFile(file, path.c_str());
    std::error_code error;
    std::random_device entropy;
    const fs::path scratch =
        fs::temp_directory_path(error) /
        ("qxini-dry-run-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
         std::to_string(entropy()));
    // A failed temp lookup stops here, before a folder could be made under a relative path. A
    // folder that already exists is refused too, so the remove_all below deletes only what this
    // call made.
    if (error || !fs::create_directory(scratch, error)) return INI_ERR_ACCESS;
    const fs::path copy = scratch / fs::path(path).filename();
    // The save then meets the same text in the copy as at path; a file that does not exist yet is
    // simply not copied.
    if (fs::exists(path, error)) fs::copy_file(path, copy, error);
    int result = error ? INI_ERR_ACCESS : iniSaveFile(file, copy.string().c_str());
    if (result == 0 && written != nullptr) *written = readBytes(copy.string());
    // Runs after the text is read back; a failed cleanup does not change the result.
    fs::remove_all(scratch, error);
    return result;
}

}  // namespace qxini_tool
