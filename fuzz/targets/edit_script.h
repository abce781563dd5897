// The edit script of the edits target: the input split into the INI text and
// the script, and the script's lines turned into calls of the public edit API,
// with names that may be picked from the loaded document (the format is
// described at the top of edits_target.cpp).
#ifndef QXFUZZ_EDIT_SCRIPT_H
#define QXFUZZ_EDIT_SCRIPT_H

#include <string>
#include <string_view>
#include <vector>

#include "qxini/ini.h"

namespace qxfuzz {

enum class EditKind { set, removeItem, removeSection };

// One call of iniSetValue, iniRemoveItem or iniRemoveSection, with the names as
// they are passed (blanks and letter case included).
struct Edit {
    EditKind kind = EditKind::set;
    std::string section;
    std::string key;
    std::string value;
    int quote = 0;
};

// The names of the document as it was loaded, which "@N" references pick from.
struct LoadedNames {
    std::vector<std::string> sections;
    std::vector<std::vector<std::string>> keys;  // per section, in list order
};
LoadedNames loadedNames(const IniFile *file);

// The INI text and the script: the script begins after the first line that is
// exactly "%%" (ended by LF); the text is everything before that line, its
// line break included. Without such a line everything is text.
struct ScriptedInput {
    std::string text;
    std::string script;
};
ScriptedInput splitScriptedInput(std::string_view rest);

// The edits of a script, at most maxEdits of them; lines of no known command
// are skipped, so every byte string is a script.
inline constexpr std::size_t maxEdits = 48;
std::vector<Edit> parseEditScript(std::string_view script, const LoadedNames &names);

// A readable line for failure reports.
std::string describeEdit(const Edit &edit, int result);
// text with control bytes, backslashes and bytes above 127 as \xHH, so a
// report shows where line breaks and blanks are.
std::string printable(std::string_view text);
// As printable, but every LF is shown as \x0A followed by a real line break,
// so a whole file stays readable line by line.
std::string printableText(std::string_view text);

}  // namespace qxfuzz

#endif
