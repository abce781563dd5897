// Classifying one line of INI text: comment, section header, key line (with
// or without a value) or invalid. classifyLine finds the parts; the C API
// copies them into caller buffers that are at least as large as the line's
// own buffer.
#include "reading/classify.h"

#include <cstring>
#include <string_view>

#include "qxini/ini.h"
#include "core/text.h"

namespace {

void copyOut(std::string_view text, char *out) {
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
}

// The name of a header from the text after its "[", or an empty view when
// there is no "]" or the name is empty.
std::string_view headerName(std::string_view text) {
    std::string_view rest = qxini::trimLeft(text);
    const void *close = std::memchr(rest.data(), ']', rest.size());
    if (close == nullptr) return {};
    return qxini::trimRight(rest.substr(0, static_cast<const char *>(close) - rest.data()));
}

// Position of the first separator: "=", or in colon mode ":" or "=".
std::size_t findSeparator(std::string_view text, bool colonMode) {
    if (!colonMode) {
        const void *at = std::memchr(text.data(), '=', text.size());
        return at == nullptr ? std::string_view::npos : static_cast<const char *>(at) - text.data();
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '=' || text[i] == ':') return i;
    }
    return std::string_view::npos;
}

}  // namespace

namespace qxini {

LineParts classifyLine(bool colonMode, std::string_view line, bool hashComments) {
    std::string_view text = trimLeft(line);
    if (!text.empty() && (text.front() == ';' || (hashComments && text.front() == '#')))
        return {INI_LINE_COMMENT, {}, {}, {}};
    if (!text.empty() && text.front() == '[') {
        std::string_view name = headerName(text.substr(1));
        return {name.empty() ? INI_LINE_INVALID : INI_LINE_SECTION, name, {}, {}};
    }
    const std::size_t separator = findSeparator(text, colonMode);
    if (separator == std::string_view::npos) return {INI_LINE_INVALID, {}, {}, {}};
    std::string_view key = trimRight(text.substr(0, separator));
    if (key.empty()) return {INI_LINE_INVALID, {}, {}, {}};
    std::size_t valueStart = separator + 1;
    if (text[separator] == ':' && valueStart < text.size() && text[valueStart] == '=') ++valueStart;
    std::string_view value = trim(text.substr(valueStart));
    return {value.empty() ? INI_LINE_EMPTY_VALUE : INI_LINE_KEY, {}, key, value};
}

}  // namespace qxini

// 1 with the name (trimmed, up to the first "]") copied into name; 3 when
// there is no "]" or the name is empty.
extern "C" int iniParseSectionHeader(const char *text, char *name) {
    if (text == nullptr || name == nullptr) return INI_ERR_INVALID;
    std::string_view header = headerName(text);
    if (header.empty()) return INI_LINE_INVALID;
    copyOut(header, name);
    return INI_LINE_SECTION;
}

// The line's kind (INI_LINE_*). Key lines fill key and value; in colon mode
// ":" (or ":=") separates too, whichever separator comes first.
extern "C" int iniClassifyLine(int colonMode, const char *line, char *name, char *key, char *value) {
    if (line == nullptr) return INI_ERR_INVALID;
    const qxini::LineParts parts = qxini::classifyLine(colonMode != 0, line);
    switch (parts.kind) {
    case INI_LINE_SECTION:
        if (name == nullptr) return INI_ERR_INVALID;
        copyOut(parts.name, name);
        break;
    case INI_LINE_KEY:
    case INI_LINE_EMPTY_VALUE:
        if (key == nullptr || value == nullptr) return INI_ERR_INVALID;
        copyOut(parts.key, key);
        copyOut(parts.value, value);
        break;
    default: break;
    }
    return parts.kind;
}
