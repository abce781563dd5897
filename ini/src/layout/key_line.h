// One key line of a target respelled: where its key and value lie, how new
// lines after it are spelled, and the line with another value, kept as the
// reader reads it.
#ifndef QXINI_KEY_LINE_H
#define QXINI_KEY_LINE_H

#include <string_view>

#include "layout/layout.h"
#include "reading/classify.h"

namespace qxini::layout {

// How new lines are spelled: the indentation before the key and the text
// from the key's end to the value's start.
struct Style {
    Text indent;
    Text separator;
};

// The break new lines take: the first break of a text's lines (CR LF when
// none has one, or when that break holds a NUL).
std::string_view newLineBreak(std::string_view firstBreak);

// How new lines are spelled in a file without a key line that has a value:
// no indentation and the writer's own separator.
Style writerStyle(const IniFile *file);

// The value with its quote around it (none when quote is 0).
Text quoted(std::string_view value, int quote);

// Sets the key and raw value offsets of line from parts, views into its
// content. An empty value lies at the end of the content, after the blanks
// that follow the separator.
void locateKey(const LineParts &parts, std::string_view content, Line &line);

// The spelling of a key line. After an empty value the separator keeps one
// space when it had one before it.
Style styleOf(const Line &line, std::string_view content);

// Whether a value goes on one line of this key and style, as the writer lays
// it out: it fits maxLineLength (with its quotes) and the key is not one the
// reader would take for a continuation part.
bool fitsOneLine(const IniFile *file, const Style &style, std::string_view key, std::string_view value, int quote);

// The line as spelled, or where that does not read back as this key and raw
// value (a value "=1" after "x:" would make the separator ":="), the key and
// value with the writer's own separator.
Text checkedLine(const IniFile *file, Text line, std::string_view indent, std::string_view key,
                 std::string_view rawValue);

// A new key line of this style, checked as checkedLine checks.
Text newLine(const IniFile *file, const Style &style, std::string_view key, std::string_view value, int quote);

// A key line rewritten with another key (none keeps it) and raw value text,
// keeping its indentation, the spacing around the separator and what follows
// the value; checked as checkedLine checks.
Text changedLine(const IniFile *file, const Line &line, std::string_view content, const std::string_view *key,
                 std::string_view valueText);

}  // namespace qxini::layout

#endif
