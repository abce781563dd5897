// The round trip as an assertion: a document read with options from the first
// byte, saved with settings from the next three, and read again with the same
// options is the same document (unless the save reports that the line length
// leaves no room for its values).
#include "document_checks.h"
#include "fuzz_input.h"
#include "support/documents.h"
#include "support/fixtures.h"
#include "targets.h"

namespace qxfuzz {

namespace {

qxtest::Document loadWith(const std::string &path, const ReadOptions &options, int *result) {
    qxtest::Document file(iniCreate());
    if (!file) fail("iniCreate failed");
    applyReadOptions(file.get(), options);
    *result = iniLoadFile(file.get(), path.c_str());
    return file;
}

}  // namespace

int roundTripTarget(const std::uint8_t *data, std::size_t size) {
    Input input(data, size);
    const ReadOptions options = readOptions(input);
    const WriteSettings settings = writeSettings(input);
    const std::string text = input.rest();

    qxtest::TempDir dir;
    qxtest::writeFile(dir.file("in.ini"), text);
    int result = 0;
    qxtest::Document first = loadWith(dir.file("in.ini"), options, &result);
    if (result != 0) return 0;  // a refused byte-order mark; the reader target covers it
    checkLoadedDocument(first.get(), "first load");
    applyWriteSettings(first.get(), settings);
    const std::string saved = dir.file("saved.ini");
    const int save = iniSaveFile(first.get(), saved.c_str());
    if (save == INI_ERR_LINE_LENGTH) return 0;
    if (save != 0) fail("save failed with " + std::to_string(save));
    qxtest::Document second = loadWith(saved, options, &result);
    if (result != 0) fail("the saved file is refused with " + std::to_string(result));
    const std::string before = describe(first.get());
    const std::string after = describe(second.get());
    if (before != after)
        fail("reload differs\n--- saved document\n" + before + "--- reloaded document\n" + after +
             "--- file\n" + qxtest::readFile(saved));
    checkLoadedDocument(second.get(), "reload");
    return 0;
}

}  // namespace qxfuzz
