// Classifying one line of INI text: comment, section header, key line (with
// or without a value) or invalid. The outputs are copied into caller buffers
// that are at least as large as the line's own buffer.
#include <cstring>
#include <string_view>

#include "qxini/ini.h"
#include "text.h"

namespace {

void copyOut(std::string_view text, char *out) {
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
}

}  // namespace

// 1 with the name (trimmed, up to the first "]") copied into name; 3 when
// there is no "]" or the name is empty; INI_ERR_INVALID for a none argument.
extern "C" int iniParseSectionHeader(const char *text, char *name) {
    if (text == nullptr || name == nullptr) return INI_ERR_INVALID;
    std::string_view rest = qxini::trimLeft(text);
    std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return INI_LINE_INVALID;
    std::string_view header = qxini::trimRight(qxini::head(rest, close));
    if (header.empty()) return INI_LINE_INVALID;
    copyOut(header, name);
    return INI_LINE_SECTION;
}

// The line's kind (INI_LINE_*). Key lines fill key and value; in colon mode
// ":" (or ":=") separates too, whichever separator comes first. INI_ERR_INVALID when line,
// or an out buffer that the line needs, is none.
extern "C" int iniClassifyLine(int colonMode, const char *line, char *name, char *key,
                               char *value) {
    if (line == nullptr) return INI_ERR_INVALID;
    std::string_view text = qxini::trimLeft(line);
    if (!text.empty() && text.front() == ';') return INI_LINE_COMMENT;
    if (!text.empty() && text.front() == '[') {
        return iniParseSectionHeader(text.data() + 1, name);
    }
    std::size_t separator = text.find_first_of(colonMode != 0 ? ":=" : "=");
    if (separator == std::string_view::npos) return INI_LINE_INVALID;
    std::string_view keyText = qxini::trimRight(qxini::head(text, separator));
    if (keyText.empty()) return INI_LINE_INVALID;
    if (key == nullptr || value == nullptr) return INI_ERR_INVALID;
    std::size_t valueStart = separator + 1;
    if (text[separator] == ':' && valueStart < text.size() && text[valueStart] == '=') ++valueStart;
    std::string_view valueText = qxini::trim(qxini::tail(text, valueStart));
    copyOut(keyText, key);
    copyOut(valueText, value);
    return valueText.empty() ? INI_LINE_EMPTY_VALUE : INI_LINE_KEY;
}
