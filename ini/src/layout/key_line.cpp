// Respelling one key line of a target without changing how the rest reads.
#include "layout/key_line.h"

#include "core/format.h"
#include "reading/continuation_key.h"

namespace qxini::layout {
namespace {

// The key line with another key (none keeps it) and value text.
Text keyLineWith(const Line &line, std::string_view content, const std::string_view *key, std::string_view valueText) {
    Text result(content.substr(0, line.keyStart));
    result += key != nullptr ? *key : content.substr(line.keyStart, line.keyEnd - line.keyStart);
    // Holds the blanks around the separator too; after an empty value it runs to the end of the
    // content, where locateKey puts that value.
    std::string_view separator = content.substr(line.keyEnd, line.valueStart - line.keyEnd);
    result += separator;
    // Filling an empty value keeps the spacing even: "a =" given 1 becomes "a = 1", while "a="
    // becomes "a=1" and "a = " gets no second space.
    if (line.valueStart == line.valueEnd && !valueText.empty() && !separator.empty() && isSpace(separator.front()) &&
        !isSpace(separator.back()))
        result += ' ';
    result += valueText;
    result += content.substr(line.valueEnd);
    return result;
}

// The key must match byte for byte, case included, and rawValue must still have its quotes, as the
// reader's raw value does.
bool readsAs(const IniFile *file, std::string_view content, std::string_view key, std::string_view rawValue) {
    const LineParts parts = classifyLine((file->parseFlags & INI_PARSE_COLON) != 0, content,
                                         (file->parseFlags & INI_PARSE_HASH_COMMENTS) != 0);
    // A line with an empty value counts as a key line only when the parse flags accept empty
    // values.
    const bool isKey = parts.kind == INI_LINE_KEY ||
                       (parts.kind == INI_LINE_EMPTY_VALUE && (file->parseFlags & INI_PARSE_EMPTY_VALUES) != 0);
    return isKey && parts.key == key && parts.value == rawValue;
}

}  // namespace

// The result may be a view into the caller's text, so it must not outlive that text.
std::string_view newLineBreak(std::string_view firstBreak) {
    return firstBreak.empty() || firstBreak.find('\0') != std::string_view::npos ? "\r\n" : firstBreak;
}

Style writerStyle(const IniFile *file) {
    Style style;
    style.separator = (file->writeFlags & INI_WRITE_SPACED) != 0 ? spacedSeparator : plainSeparator;
    return style;
}

Text quoted(std::string_view value, int quote) {
    Text text;
    if (quote != 0) text += static_cast<char>(quote);
    text += value;
    if (quote != 0) text += static_cast<char>(quote);
    return text;
}

void locateKey(const LineParts &parts, std::string_view content, Line &line) {
    // Pointer subtraction holds only while the parts are views into this same content.
    const auto offset = [&](std::string_view part) { return static_cast<std::uint32_t>(part.data() - content.data()); };
    line.keyStart = offset(parts.key);
    line.keyEnd = line.keyStart + static_cast<std::uint32_t>(parts.key.size());
    if (parts.value.empty()) {
        // Needs line.length set beforehand. For "a = " the key is [0, 1) and the value [4, 4), so
        // the separator is " = ".
        line.valueStart = line.valueEnd = line.length;
    } else {
        line.valueStart = offset(parts.value);
        line.valueEnd = line.valueStart + static_cast<std::uint32_t>(parts.value.size());
    }
}

Style styleOf(const Line &line, std::string_view content) {
    Style style;
    style.indent = content.substr(0, line.keyStart);
    std::string_view separator = content.substr(line.keyEnd, line.valueStart - line.keyEnd);
    if (line.valueEnd == line.valueStart) {
        const bool spaced = !separator.empty() && isSpace(separator.front());
        // The blanks after an empty value are cut to at most one: " =   " becomes " = ", and "=  "
        // becomes "=".
        separator = trimRight(separator);
        style.separator = separator;
        if (spaced) style.separator += ' ';
    } else {
        style.separator = separator;
    }
    return style;
}

bool fitsOneLine(const IniFile *file, const Style &style, std::string_view key, std::string_view value, int quote) {
    // Such a key is refused even without a length limit, which makes the editor write it in
    // numbered parts.
    if (parseContinuationKey(key).valid) return false;
    const long long limit = file->maxLineLength;
    const long long quotes = quote != 0 ? 2 : 0;
    const long long fixed = static_cast<long long>(style.indent.size() + key.size() + style.separator.size()) + quotes;
    // A negative limit means none. With limit 10, key "a", separator "=" and quotes, fixed is 4,
    // so a value of up to 6 bytes fits; the line break is not counted.
    return limit < 0 || fixed + static_cast<long long>(value.size()) <= limit;
}

Text checkedLine(const IniFile *file, Text line, std::string_view indent, std::string_view key,
                 std::string_view rawValue) {
    if (readsAs(file, view(line), key, rawValue)) return line;
    // The fallback keeps the indentation but drops the line's own spacing and whatever followed
    // the value.
    Text plain(indent);
    plain += key;
    plain += (file->writeFlags & INI_WRITE_SPACED) != 0 ? spacedSeparator : plainSeparator;
    plain += rawValue;
    return plain;
}

Text newLine(const IniFile *file, const Style &style, std::string_view key, std::string_view value, int quote) {
    // Kept in a local because checkedLine gets a view of it, quotes included, to compare with what
    // the reader finds.
    const Text rawValue = quoted(value, quote);
    Text line(style.indent);
    line += key;
    line += style.separator;
    line += rawValue;
    return checkedLine(file, std::move(line), view(style.indent), key, view(rawValue));
}

Text changedLine(const IniFile *file, const Line &line, std::string_view content, const std::string_view *key,
                 std::string_view valueText) {
    // The key the finished line must read back with. The editor passes another key when a line
    // becomes a numbered part or stops being one; otherwise the old spelling stays.
    const std::string_view spelled = key != nullptr ? *key : content.substr(line.keyStart, line.keyEnd - line.keyStart);
    return checkedLine(file, keyLineWith(line, content, key, valueText), content.substr(0, line.keyStart), spelled,
                       valueText);
}

}  // namespace qxini::layout
