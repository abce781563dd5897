// The error and note lines of qxini, and the JSON document of an error.
#include "messages.h"

#include <iostream>

#include "json_output.h"

namespace qxini_tool {

// Returns the status it was given, so a caller can report and leave in one statement. With --json
// nothing goes to stderr.
int fail(const Request &request, const std::string &message, int status) {
    if (request.json) {
        printJson(std::cout, {{"file", request.file}, {"error", message}});
    } else {
        std::cerr << "qxini: " << (status == exitError ? "error: " : "") << message << "\n";
    }
    return status;
}

void note(const std::string &message) { std::cerr << "qxini: note: " << message << "\n"; }

// Negative results are the failures; zero and above count as loaded. On success status is left as
// it was, so callers may read it only after false.
bool load(const Request &request, Document &out, int &status) {
    const int result = loadDocument(request.file, request.reader, out);
    if (result >= 0) return true;
    status = fail(request, failure("cannot load", request.file, result));
    return false;
}

std::string place(const Request &request) {
    return "key \"" + request.key + "\" of section \"" + request.section + "\" in " + request.file;
}

}  // namespace qxini_tool
