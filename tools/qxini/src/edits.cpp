// set, del and fmt: each loads the file, changes the document and saves it
// through the library's safe save, keeping the file's layout (set and del)
// or writing it anew (fmt, and set and del with --rewrite), and says what a
// save written anew drops.
#include <iostream>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "binary.h"
#include "commands.h"
#include "diff.h"
#include "exact_value.h"
#include "json_output.h"
#include "lint.h"
#include "messages.h"
#include "platform/output_mode.h"

namespace qxini_tool {
namespace {

using nlohmann::json;

std::string counted(int count, const char *one, const char *many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "2 comment lines, 1 ignored line and 1 repeated section header", or empty
// when nothing is dropped.
std::string describe(const Drops &drops) {
    std::vector<std::string> parts;
    if (drops.comments > 0) parts.push_back(counted(drops.comments, "comment line", "comment lines"));
    if (drops.ignoredLines > 0)
        parts.push_back(counted(drops.ignoredLines, "ignored (invalid) line", "ignored (invalid) lines"));
    if (drops.repeatedKeys > 0)
        parts.push_back(
            counted(drops.repeatedKeys, "earlier value of a repeated key", "earlier values of repeated keys"));
    if (drops.repeatedSections > 0)
        parts.push_back(counted(drops.repeatedSections, "repeated section header (its keys merged into the first)",
                                "repeated section headers (their keys merged into the first)"));
    if (drops.keysBeforeSections > 0)
        parts.push_back(counted(drops.keysBeforeSections, "key before the first section header",
                                "keys before the first section header"));
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += i + 1 == parts.size() ? " and " : ", ";
        text += parts[i];
    }
    return text;
}

json asJson(const Drops &drops) {
    return {{"comments", drops.comments},
            {"ignored_lines", drops.ignoredLines},
            {"repeated_keys", drops.repeatedKeys},
            {"repeated_sections", drops.repeatedSections},
            {"keys_before_sections", drops.keysBeforeSections}};
}

// Refuses a file that looks binary, unless --force: true after reporting it.
// It comes after the load, whose refusals (a UTF-16 mark, a folder) say more.
bool refuseBinary(const Request &request, int &status) {
    if (request.force || !exists(request.file)) return false;
    const std::string why = fileBinaryReason(request.file);
    if (why.empty()) return false;
    status = fail(request, request.file + " does not look like INI text: " + why +
                               "; it was left as it was (--force edits it anyway)");
    return true;
}

// What a save written anew would drop of the file as it is now (nothing
// when there is no file yet); false after reporting why it cannot be read.
bool countDropped(const Request &request, Drops &drops, int &status) {
    drops = Drops();
    if (!exists(request.file)) return true;
    std::string error;
    if (countDrops(request.file, request.reader, drops, error) == 0) return true;
    status = fail(request, error);
    return false;
}

// Saves the edited document, keeping its layout or written anew, or with
// --dry-run prints the diff that the save would make; then says what a save
// written anew dropped (with --json, fmt's document holds it instead).
int save(const Request &request, IniFile *file, bool keepLayout) {
    int status = exitOk;
    Drops drops;
    if (!keepLayout && !countDropped(request, drops, status)) return status;
    useWriteBackSettings(file, keepLayout);
    const std::string before = request.dryRun ? readBytes(request.file) : std::string();
    std::string after;
    const int result = saveDocument(file, request.file, request.dryRun, &after);
    const char *section = nullptr;
    const char *key = nullptr;
    if (result == INI_ERR_CONFLICT && iniGetConflict(file, &section, &key) == 1 && key[0] != '\0') {
        return fail(request, failure("cannot write", request.file, result) + ": key \"" + key + "\" of section \"" +
                                 section + "\" was changed there since it was read; nothing was written");
    }
    if (result == INI_ERR_LAYOUT) {
        if (!countDropped(request, drops, status)) return status;
        const std::string dropped = describe(drops);
        return fail(request, failure("cannot write", request.file, result) +
                                 "; run it again with --rewrite to write the file anew" +
                                 (dropped.empty() ? "" : ", which drops " + dropped));
    }
    if (result < 0) return fail(request, failure("cannot write", request.file, result));
    std::ostringstream diff;
    if (request.dryRun && !request.json) {
        // The diff carries each line's own break, so that patch applies it.
        useByteForByteOutput();
        printDiff(std::cout, request.file, before, after);
    }
    if (request.dryRun && request.json) printDiff(diff, request.file, before, after);
    if (request.json) {
        json out{{"file", request.file}, {"written", !request.dryRun}, {"dropped", asJson(drops)}};
        if (request.dryRun) out["diff"] = diff.str();
        printJson(std::cout, std::move(out));
        return exitOk;
    }
    if (const std::string dropped = describe(drops); !dropped.empty())
        note(request.dryRun ? "writing " + request.file + " anew would drop " + dropped
                            : request.file + " was written anew, dropping " + dropped);
    return exitOk;
}

}  // namespace

int setCommand(const Request &request) {
    if (const std::string why = inexactValue(request.value); !why.empty())
        return fail(request, "cannot set " + place(request) + ": " + why);
    Document file;
    int status = exitOk;
    if (exists(request.file)) {
        if (!load(request, file, status) || refuseBinary(request, status)) return status;
    } else {
        file = newDocument(request.reader);
        if (!file) return fail(request, failure("cannot start", request.file, INI_ERR_NOMEM));
    }
    // A value that was quoted stays quoted.
    const IniItem *existing =
        iniFindItem(iniFindSection(file.get(), request.section.c_str()), file->caseSensitive, request.key.c_str());
    const int quote = existing != nullptr ? existing->quote : 0;
    const int result =
        iniSetValue(file.get(), request.section.c_str(), request.key.c_str(), request.value.c_str(), quote);
    if (result < 0) return fail(request, "cannot set " + place(request) + ": " + iniErrorText(result));
    return save(request, file.get(), !request.rewrite);
}

int delCommand(const Request &request) {
    Document file;
    int status = exitOk;
    if (!load(request, file, status) || refuseBinary(request, status)) return status;
    const int removed = request.hasKey ? iniRemoveItem(file.get(), request.section.c_str(), request.key.c_str())
                                       : iniRemoveSection(file.get(), request.section.c_str());
    if (removed != 1) {
        return fail(request,
                    (request.hasKey ? place(request) : "section \"" + request.section + "\" in " + request.file) +
                        " is absent; nothing was changed",
                    exitAbsent);
    }
    return save(request, file.get(), !request.rewrite);
}

int fmtCommand(const Request &request) {
    Document file;
    int status = exitOk;
    if (!load(request, file, status) || refuseBinary(request, status)) return status;
    return save(request, file.get(), false);
}

}  // namespace qxini_tool
