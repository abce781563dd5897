// Edited documents as an assertion: a file loaded with any options, edited
// through the public API and saved over itself must read back as the edited
// document, a failed save must leave the file as it was, and a save that
// keeps the layout must keep every line that no edit touched.
//
// The input (every byte string is one):
//   byte 0     reading options: bits 0-4 parseFlags (INI_PARSE_EMPTY_VALUES,
//              DOUBLE_QUOTES, SINGLE_QUOTES, COLON, HASH_COMMENTS), bit 5
//              caseSensitive, bit 6 set: uniqueNames 0, bit 7 set: sorted 0
//   bytes 1-3  writer settings as the roundtrip target reads them: writeFlags
//              (low 7 bits, INI_WRITE_KEEP_LAYOUT 0x40 among them),
//              maxLineLength (0-191 as it is, above: -1, no limit), splitChar
//   then       the INI text, up to a line that is exactly "%%" (ended by LF;
//              the line break before it belongs to the text)
//   then       the edit script, one command per line (LF), at most 48:
//                s SECTION|KEY|VALUE|QUOTE   iniSetValue; QUOTE " or ' or else 0
//                r SECTION|KEY               iniRemoveItem
//                d SECTION                   iniRemoveSection
//              (the field begins right after the letter, so "s Server" names
//              " Server"). Lines of any other kind are skipped. Fields are
//              split at "|"; \n \r \t \\ \| \@ \xHH are escapes, any other
//              backslash stays as written. A name field "@N" (blanks before
//              it allowed) is the Nth section name of the loaded document, or
//              as a key the Nth key of the section picked by "@" (of all keys
//              when the section was not picked), modulo their number; "~"
//              right after N swaps its letter case, and the text after it is
//              appended ("@0|@1 Line0001" names a part of an existing key).
//
// The file is written into a fresh folder, loaded from there, edited and
// saved over itself. The promises:
//   - a save that succeeds reads back (with the same options) as the edited
//     document: the same sections and keys by the document's comparator, in
//     list order, except that records of equal names (uniqueNames 0) in a
//     sorted list may stand in any order among themselves and that in colon
//     mode the section of keys before any header reads back first, and not at
//     all without keys (it has no header line), and every value
//     byte for byte (quote characters are not compared: a quote the reading
//     options do not strip cannot come back as one); the folder holds the
//     target alone;
//   - a save that fails returns a code the manual names, one this situation
//     can give (-2 under a line-length limit, -6 once iniSetValue stored
//     something, as a name or value no line carries can only come from it,
//     -5007 when keeping the layout; nothing else fails in a fresh folder), leaves
//     the target byte for byte and no other file;
//   - a layout-keeping save that succeeds keeps the file's byte-order mark,
//     leaves the file byte for byte when no edit changed anything, and keeps
//     every line that belongs to no edited key or removed section (see
//     kept_lines.h): those lines must stand in the saved text, in their
//     order, with the same content (their line breaks are not compared, since
//     the break of a line next to a removed or added one may change).
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "document_checks.h"
#include "edit_script.h"
#include "fuzz_input.h"
#include "kept_lines.h"
#include "qxtest/documents.h"
#include "qxtest/fixtures.h"
#include "targets.h"

namespace qxfuzz {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

ReadOptions editReadOptions(Input &input) {
    const std::uint8_t bits = input.byte();
    ReadOptions options;
    options.parseFlags = bits & 0x1F;
    options.caseSensitive = (bits >> 5) & 1;
    options.uniqueNames = ((bits >> 6) & 1) == 0 ? 1 : 0;
    options.sorted = ((bits >> 7) & 1) == 0 ? 1 : 0;
    return options;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

bool blankOrEmpty(const std::string &name) { return std::all_of(name.begin(), name.end(), isBlank); }

// Applies one edit; checks the result against what the manual lets it be.
int apply(IniFile *file, const Edit &edit) {
    int result = 0;
    switch (edit.kind) {
    case EditKind::set:
        result = iniSetValue(file, edit.section.c_str(), edit.key.c_str(), edit.value.c_str(), edit.quote);
        if (result != 1 && !(result == INI_ERR_EMPTY_NAME && (blankOrEmpty(edit.section) || blankOrEmpty(edit.key))))
            fail("unexpected result of " + describeEdit(edit, result));
        break;
    case EditKind::removeItem:
        result = iniRemoveItem(file, edit.section.c_str(), edit.key.c_str());
        if (result != 0 && result != 1) fail("unexpected result of " + describeEdit(edit, result));
        break;
    case EditKind::removeSection:
        result = iniRemoveSection(file, edit.section.c_str());
        if (result != 0 && result != 1) fail("unexpected result of " + describeEdit(edit, result));
        break;
    }
    return result;
}

// What every report carries: the options, the original text, the edits.
std::string context(const ReadOptions &options, const WriteSettings &settings, const std::string &text,
                    const std::string &editLog) {
    return "parseFlags " + std::to_string(options.parseFlags) + ", caseSensitive " +
           std::to_string(options.caseSensitive) + ", uniqueNames " + std::to_string(options.uniqueNames) +
           ", sorted " + std::to_string(options.sorted) + "; writeFlags " + std::to_string(settings.writeFlags) +
           ", maxLineLength " + std::to_string(settings.maxLineLength) + ", splitChar " +
           std::to_string(settings.splitChar) + "\n--- original file\n" + printableText(text) + "\n--- edits\n" +
           editLog;
}

bool failureFits(int code, const WriteSettings &settings, bool anySet) {
    if (code == INI_ERR_LINE_LENGTH) return settings.maxLineLength != -1;
    if (code == INI_ERR_EMPTY_NAME) return anySet;
    if (code == INI_ERR_LAYOUT) return (settings.writeFlags & INI_WRITE_KEEP_LAYOUT) != 0;
    return false;
}

}  // namespace

int editsTarget(const std::uint8_t *data, std::size_t size) {
    Input input(data, size);
    const ReadOptions options = editReadOptions(input);
    const WriteSettings settings = writeSettings(input);
    const ScriptedInput parts = splitScriptedInput(input.rest());
    const std::string &text = parts.text;

    qxtest::TempDir dir("qx-fuzz-edits");
    const std::string target = dir.file("target.ini");
    qxtest::writeFile(target, text);
    qxtest::Document file(iniCreate());
    if (!file) fail("iniCreate failed");
    applyReadOptions(file.get(), options);
    if (iniLoadFile(file.get(), target.c_str()) != 0) return 0;  // a refused byte-order mark
    applyWriteSettings(file.get(), settings);

    const std::vector<Edit> edits = parseEditScript(parts.script, loadedNames(file.get()));
    std::vector<Edit> applied;
    std::string editLog;
    bool anySet = false;
    for (const Edit &edit : edits) {
        const int result = apply(file.get(), edit);
        editLog += describeEdit(edit, result) + "\n";
        if (result != 1) continue;
        applied.push_back(edit);
        anySet = anySet || edit.kind == EditKind::set;
    }
    // The edits keep what every document promises (order, unique names, lookups).
    checkLoadedDocument(file.get(), "edited document", context(options, settings, text, editLog));
    const std::string document =
        describeNames(file.get(), EqualNames::anyOrderInSortedLists, false, HeaderlessSection::asSaved);
    const auto report = [&](const std::string &what, const std::string &detail) {
        fail(what + "\n" + context(options, settings, text, editLog) + "--- edited document\n" +
             printableText(document) + detail);
    };

    const int saved = iniSaveFile(file.get(), target.c_str());
    const std::string after = qxtest::readFile(target);
    const std::vector<std::string> entries = qxtest::folderEntries(dir.path());
    std::string listing;
    for (const std::string &entry : entries) listing += entry + "\n";
    const bool onlyTarget = entries == std::vector<std::string>{"target.ini"};

    if (saved != INI_OK) {
        if (std::string(iniErrorText(saved)) == iniErrorText(424242))
            report("a failed save returned " + std::to_string(saved) + ", which is no result code", "");
        if (!failureFits(saved, settings, anySet))
            report("a save failed with " + std::to_string(saved) + " (" + iniErrorText(saved) + ")", "");
        if (!std::filesystem::exists(target))
            report("a save that failed with " + std::to_string(saved) + " removed the target", "");
        if (after != text)
            report("a save that failed with " + std::to_string(saved) + " changed the target",
                   "--- target afterwards\n" + printableText(after));
        if (!onlyTarget)
            report("a save that failed with " + std::to_string(saved) + " left other files", "--- folder\n" + listing);
        return 0;
    }

    if (!onlyTarget) report("a save left other files", "--- folder\n" + listing);
    qxtest::Document reread(iniCreate());
    if (!reread) fail("iniCreate failed");
    applyReadOptions(reread.get(), options);
    const int loaded = iniLoadFile(reread.get(), target.c_str());
    if (loaded != 0)
        report("the saved file is refused with " + std::to_string(loaded), "--- saved file\n" + printableText(after));
    const std::string readBack =
        describeNames(reread.get(), EqualNames::anyOrderInSortedLists, false, HeaderlessSection::asSaved);
    if (readBack != document)
        report("the saved file does not read back as the edited document",
               "--- read back\n" + printableText(readBack) + "--- saved file\n" + printableText(after));
    checkLoadedDocument(reread.get(), "reload of the saved file",
                        context(options, settings, text, editLog) + "--- saved file\n" + printableText(after));

    if ((settings.writeFlags & INI_WRITE_KEEP_LAYOUT) == 0) return 0;
    const bool hadMark = text.substr(0, byteOrderMark.size()) == byteOrderMark;
    if (hadMark && after.substr(0, byteOrderMark.size()) != byteOrderMark)
        report("a layout-keeping save dropped the byte-order mark", "--- saved file\n" + printableText(after));
    if (applied.empty() && after != text)
        report("a layout-keeping save of an unchanged document changed the file",
               "--- saved file\n" + printableText(after));
    const std::vector<std::string> kept = linesToKeep(file.get(), text, applied);
    const long missing = firstLineMissing(kept, readerLines(after));
    if (missing >= 0)
        report("a layout-keeping save lost or moved a line no edit touched: [" +
                   printable(kept[static_cast<std::size_t>(missing)]) + "]",
               "--- saved file\n" + printableText(after));
    return 0;
}

}  // namespace qxfuzz
