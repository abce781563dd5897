// get, list and lint: each loads the file with the reader's settings and
// prints what it asked for through the library's public API. (The commands
// that change the file are in edits.cpp.)
#include "commands.h"

#include <iostream>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "json_output.h"
#include "lint.h"
#include "messages.h"

namespace qxini_tool {
using nlohmann::json;

// Reads one value in the requested type and keeps it as JSON, from which both output forms are
// printed. The library's result decides the rest: 1 is a value, 0 is absent and a negative number
// is an error.
int getCommand(const Request &request) {
    Document file;
    int status = exitOk;
    if (!load(request, file, status)) return status;
    const char *section = request.section.c_str();
    const char *key = request.key.c_str();
    json value;
    int result = 0;
    switch (request.type) {
    case ValueType::text:
    case ValueType::decodedText: {
        const char *text = nullptr;
        result = request.type == ValueType::text ? iniGetString(file.get(), section, key, &text)
                                                 : iniGetDecodedString(file.get(), section, key, &text);
        // The assignment copies the text into the JSON value. The pointer is null unless a value
        // was found.
        if (result == 1) value = text;
        break;
    }
    case ValueType::boolean: {
        int32_t flag = 0;
        result = iniGetBoolean(file.get(), section, key, &flag);
        // JSON gets a real true or false, plain output the words True and False.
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
        // The typed read failed and gave no value, so the stored text is fetched again to quote it
        // in the message. It stays null if this read fails too, hence the check.
        const char *raw = nullptr;
        iniGetString(file.get(), section, key, &raw);
        return fail(request, place(request) + " is \"" + (raw != nullptr ? raw : "") + "\": " + iniErrorText(result) +
                                 " (QX-INI error " + std::to_string(result) + ")");
    }
    // Absence is a message in plain mode, but in JSON mode an ordinary answer with the value null;
    // the exit status is exitAbsent in both.
    if (result == 0) {
        if (!request.json)
            return fail(request,
                        place(request) + " is absent" +
                            (request.type == ValueType::boolean || request.type == ValueType::unsignedNumber
                                 ? " or has no value"
                                 : ""),
                        exitAbsent);
        value = nullptr;
    }
    if (request.json) {
        printJson(std::cout,
                  {{"file", request.file}, {"section", request.section}, {"key", request.key}, {"value", value}});
    } else {
        // A string is printed bare because dump would add quotes and escapes; dump serves for
        // numbers.
        std::cout << (value.is_string() ? value.get<std::string>() : value.dump()) << "\n";
    }
    return result == 1 ? exitOk : exitAbsent;
}

// Lists the sections of the file or, when a section was given, the keys in it.
int listCommand(const Request &request) {
    Document file;
    int status = exitOk;
    if (!load(request, file, status)) return status;
    std::vector<std::string> names;
    if (!request.hasSection) {
        // The library numbers sections and items from 1, so the loops include the count itself.
        for (int i = 1; i <= iniSectionCount(file.get()); ++i) names.push_back(iniSectionAt(file.get(), i)->name);
    } else {
        // Tells an absent section from an empty one: the empty one prints no keys and ends with
        // exitOk.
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
        printJson(std::cout, std::move(out));
    } else {
        for (const std::string &name : names) std::cout << name << "\n";
    }
    return exitOk;
}

// Unlike get and list, this leaves the loading to lintFile, whose negative result means that the
// lint itself failed, not that it found something.
int lintCommand(const Request &request) {
    std::vector<Finding> findings;
    std::string error;
    if (lintFile(request.file, request.defaults, request.reader, findings, error) < 0) return fail(request, error);
    if (request.json) {
        // Starts as an array so that a file without findings gives [] and not null.
        json list = json::array();
        for (const Finding &finding : findings)
            list.push_back({{"line", finding.line}, {"kind", finding.kind}, {"message", finding.message}});
        printJson(std::cout, {{"file", request.file}, {"findings", list}});
    } else {
        for (const Finding &finding : findings)
            std::cout << request.file << ":" << finding.line << ": warning: " << finding.message << "\n";
    }
    // Findings share status 1 with an absent value, so a script can tell them from an error, which
    // is 2.
    return findings.empty() ? exitOk : exitAbsent;
}

}  // namespace qxini_tool
