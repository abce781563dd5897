// get, set, del, list, lint and fmt: each loads the file with the reader's
// settings, does its one thing through the library's public API and, when it
// changes the file, saves it through the library's safe save.
#include "commands.h"

#include <filesystem>
#include <iostream>
#include <vector>

#include <nlohmann/json.hpp>

#include "diff.h"
#include "lint.h"

namespace qxini_tool {
namespace {

using nlohmann::json;

// Prints an error as text on stderr, or with --json as the document's "error".
int fail(const Request &request, const std::string &message, int status = exitError) {
    if (request.json) {
        std::cout << json{{"file", request.file}, {"error", message}}.dump(2) << "\n";
    } else {
        std::cerr << "qxini: " << (status == exitError ? "error: " : "") << message << "\n";
    }
    return status;
}

std::string place(const Request &request) {
    return "key \"" + request.key + "\" of section \"" + request.section + "\" in " + request.file;
}

// Loads the file; false after reporting why it could not be.
bool load(const Request &request, Document &out, int &status) {
    const int result = loadDocument(request.file, request.reader, out);
    if (result >= 0) return true;
    status = fail(request, failure("cannot load", request.file, result));
    return false;
}

// Saves the edited document (keeping its layout, or written anew for fmt),
// or with --dry-run prints the diff that the save would make.
int save(const Request &request, IniFile *file, bool keepLayout) {
    useWriteBackSettings(file, keepLayout);
    const std::string before = request.dryRun ? readBytes(request.file) : std::string();
    std::string after;
    const int result = saveDocument(file, request.file, request.dryRun, &after);
    if (result < 0) return fail(request, failure("cannot write", request.file, result));
    if (request.dryRun) printDiff(std::cout, request.file, before, after);
    return exitOk;
}

}  // namespace

int getCommand(const Request &request) {
    Document file;
    int status = exitOk;
    if (!load(request, file, status)) return status;
    const char *section = request.section.c_str();
    const char *key = request.key.c_str();
    json value;
    int result = 0;
    switch (request.type) {
    case ValueType::text: {
        const char *text = nullptr;
        result = iniGetDecodedString(file.get(), section, key, &text);
        if (result == 1) value = text;
        break;
    }
    case ValueType::boolean: {
        int32_t flag = 0;
        result = iniGetBoolean(file.get(), section, key, &flag);
        if (result == 1) value = request.json ? json(flag != 0) : json(flag != 0 ? "True" : "False");
        break;
    }
    case ValueType::unsignedNumber: {
        uint32_t number = 0;
        result = iniGetInteger(file.get(), section, key, &number);
        if (result == 1) value = number;
        break;
    }
    }
    if (result < 0) {
        const char *raw = nullptr;
        iniGetString(file.get(), section, key, &raw);
        return fail(request, place(request) + " is \"" + (raw != nullptr ? raw : "") + "\": " + iniErrorText(result) +
                                 " (QX-INI error " + std::to_string(result) + ")");
    }
    if (result == 0) {
        if (!request.json)
            return fail(request,
                        place(request) + " is absent" + (request.type == ValueType::text ? "" : " or has no value"),
                        exitAbsent);
        value = nullptr;
    }
    if (request.json) {
        std::cout << json{{"file", request.file}, {"section", request.section}, {"key", request.key}, {"value", value}}
                         .dump(2)
                  << "\n";
    } else {
        std::cout << (value.is_string() ? value.get<std::string>() : value.dump()) << "\n";
    }
    return result == 1 ? exitOk : exitAbsent;
}

int setCommand(const Request &request) {
    Document file;
    int status = exitOk;
    std::error_code ignored;
    if (std::filesystem::exists(request.file, ignored)) {
        if (!load(request, file, status)) return status;
    } else {
        file = newDocument(request.reader);
        if (!file) return fail(request, failure("cannot start", request.file, INI_ERR_NOMEM));
    }
    // A value that was quoted stays quoted.
    const IniItem *existing =
        iniFindItem(iniFindSection(file.get(), request.section.c_str()), file->caseSensitive, request.key.c_str());
    const int result = iniSetValue(file.get(), request.section.c_str(), request.key.c_str(), request.value.c_str(),
                                   existing != nullptr ? existing->quote : 0);
    if (result < 0) return fail(request, "cannot set " + place(request) + ": " + iniErrorText(result));
    return save(request, file.get(), true);
}

int delCommand(const Request &request) {
    Document file;
    int status = exitOk;
    if (!load(request, file, status)) return status;
    const int removed = request.hasKey ? iniRemoveItem(file.get(), request.section.c_str(), request.key.c_str())
                                       : iniRemoveSection(file.get(), request.section.c_str());
    if (removed != 1) {
        return fail(request,
                    (request.hasKey ? place(request) : "section \"" + request.section + "\" in " + request.file) +
                        " is absent; nothing was changed",
                    exitAbsent);
    }
    return save(request, file.get(), true);
}

int listCommand(const Request &request) {
    Document file;
    int status = exitOk;
    if (!load(request, file, status)) return status;
    std::vector<std::string> names;
    if (!request.hasSection) {
        for (int i = 1; i <= iniSectionCount(file.get()); ++i) names.push_back(iniSectionAt(file.get(), i)->name);
    } else {
        if (iniFindSection(file.get(), request.section.c_str()) == nullptr)
            return fail(request, "section \"" + request.section + "\" in " + request.file + " is absent", exitAbsent);
        for (int i = 1; i <= iniItemCount(file.get(), request.section.c_str()); ++i)
            names.push_back(iniItemAt(file.get(), request.section.c_str(), i));
    }
    if (request.json) {
        json out{{"file", request.file}};
        if (request.hasSection) {
            out["section"] = request.section;
            out["keys"] = names;
        } else {
            out["sections"] = names;
        }
        std::cout << out.dump(2) << "\n";
    } else {
        for (const std::string &name : names) std::cout << name << "\n";
    }
    return exitOk;
}

int lintCommand(const Request &request) {
    std::vector<Finding> findings;
    std::string error;
    if (lintFile(request.file, request.defaults, request.reader, findings, error) < 0) return fail(request, error);
    if (request.json) {
        json list = json::array();
        for (const Finding &finding : findings)
            list.push_back({{"line", finding.line}, {"kind", finding.kind}, {"message", finding.message}});
        std::cout << json{{"file", request.file}, {"findings", list}}.dump(2) << "\n";
    } else {
        for (const Finding &finding : findings)
            std::cout << request.file << ":" << finding.line << ": warning: " << finding.message << "\n";
    }
    return findings.empty() ? exitOk : exitAbsent;
}

int fmtCommand(const Request &request) {
    Document file;
    int status = exitOk;
    if (!load(request, file, status)) return status;
    return save(request, file.get(), false);
}

}  // namespace qxini_tool
