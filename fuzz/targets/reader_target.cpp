// The reader on arbitrary bytes: the first byte chooses the options, the next
// one how many bytes after it form a name to look up; the rest is the file.
#include <cstring>

#include "document_checks.h"
#include "fuzz_input.h"
#include "qxtest/documents.h"
#include "qxtest/fixtures.h"
#include "targets.h"

namespace qxfuzz {

int readerTarget(const std::uint8_t *data, std::size_t size) {
    Input input(data, size);
    const ReadOptions options = readOptions(input);
    const std::size_t nameLength = input.byte() % 16;
    std::string name;
    for (std::size_t i = 0; i < nameLength; ++i) name += static_cast<char>(input.byte());
    const std::string text = input.rest();

    qxtest::TempDir dir;
    const std::string path = dir.file("in.ini");
    qxtest::writeFile(path, text);
    qxtest::Document file(iniCreate());
    if (!file) fail("iniCreate failed");
    applyReadOptions(file.get(), options);
    const int result = iniLoadFile(file.get(), path.c_str());
    if (result == INI_ERR_BOM) {
        const bool utf16 =
            text.size() >= 2 && (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0);
        const bool utf32 = text.size() >= 4 && text.compare(0, 4, std::string("\0\0\xFE\xFF", 4)) == 0;
        if (!utf16 && !utf32) fail("refused as UTF-16/32 without such a mark");
        if (iniSectionCount(file.get()) != 0) fail("a refused file changed the document");
        return 0;
    }
    if (result != 0) fail("load failed with " + std::to_string(result));
    if (std::strcmp(file->path, path.c_str()) != 0) fail("path not recorded");
    // A scan merges repeated keys as it reads them, so that it can tell of
    // each merge; a plain load may leave them for its sort. Both must make
    // the same document.
    qxtest::Document scanned(iniCreate());
    if (!scanned) fail("iniCreate failed");
    applyReadOptions(scanned.get(), options);
    if (iniScanFile(
            scanned.get(), path.c_str(), [](void *, const IniScanEvent *) {}, nullptr) != 0)
        fail("the scan failed where the load did not");
    if (qxtest::dumpDocument(scanned.get()) != qxtest::dumpDocument(file.get()))
        fail("the scan and the load made different documents");
    checkLoadedDocument(file.get(), "after load");
    queryEverything(file.get(), name);
    return 0;
}

}  // namespace qxfuzz
