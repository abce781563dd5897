// The round trip as an assertion: a document read with options from the first
// byte, saved with settings from the next three, and read again with the same
// options is the same document (unless the save reports that the line length
// leaves no room for its values). With INI_WRITE_KEEP_LAYOUT among the
// settings the save goes over an existing file, the input's lines in reverse
// order, whose lines it edits (or, where they cannot be edited into the
// document, refuses with INI_ERR_LAYOUT and leaves alone); and saved over its
// own file first, the unchanged document must leave that file byte for byte.
#include <string>
#include <vector>

#include "document_checks.h"
#include "fuzz_input.h"
#include "qxtest/documents.h"
#include "qxtest/fixtures.h"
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

std::string reversedLines(const std::string &text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    std::string reversed;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
        reversed += *line + (line + 1 != lines.rend() ? "\n" : "");
    return reversed;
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
    if ((settings.writeFlags & INI_WRITE_KEEP_LAYOUT) != 0) {
        const int same = iniSaveFile(first.get(), dir.file("in.ini").c_str());
        if (same != 0) fail("a save over the file itself failed with " + std::to_string(same));
        if (qxtest::readFile(dir.file("in.ini")) != text) fail("a save without change altered the file");
        // The comment line keeps a wide byte-order mark off the start, which
        // would make the save refuse the file (-3).
        qxtest::writeFile(saved, "; reversed\n" + reversedLines(text));
    }
    const std::string savedBefore = qxtest::readFile(saved);
    const int save = iniSaveFile(first.get(), saved.c_str());
    if (save == INI_ERR_LINE_LENGTH) return 0;
    // Lines another file's text cannot be edited into: refused, that file
    // left byte for byte, never rewritten behind the caller's back.
    if (save == INI_ERR_LAYOUT && (settings.writeFlags & INI_WRITE_KEEP_LAYOUT) != 0) {
        if (qxtest::readFile(saved) != savedBefore) fail("a save refused with INI_ERR_LAYOUT changed its target");
        return 0;
    }
    if (save != 0) fail("save failed with " + std::to_string(save));
    qxtest::Document second = loadWith(saved, options, &result);
    if (result != 0) fail("the saved file is refused with " + std::to_string(result));
    // A layout-keeping save keeps a line whose value reads back the same,
    // however its quotes are spelled ("" or an empty value), so there only
    // the values are compared.
    const bool keptLayout = (settings.writeFlags & INI_WRITE_KEEP_LAYOUT) != 0;
    const std::string before =
        keptLayout ? describeNames(first.get(), EqualNames::anyOrder, false) : describe(first.get());
    const std::string after =
        keptLayout ? describeNames(second.get(), EqualNames::anyOrder, false) : describe(second.get());
    if (before != after)
        fail("reload differs\n--- saved document\n" + before + "--- reloaded document\n" + after + "--- file\n" +
             qxtest::readFile(saved));
    checkLoadedDocument(second.get(), "reload");
    return 0;
}

}  // namespace qxfuzz
