// Parsing the edits target's script: fields split at unescaped "|", escapes
// decoded, "@N" references resolved against the names of the loaded document.
#include "edit_script.h"

#include <cstdio>
#include <cstring>

namespace qxfuzz {

namespace {

// Turns a text script into a list of edits and prints edits and texts readably for failure
// reports. A script is cut into lines, each line into raw fields, and only then are references and
// escapes resolved, so an escaped separator or "@" is never taken for a real one. References are
// looked up in a copy of the names made by loadedNames, so the edits stay valid while the document
// changes. Odd lines are skipped and odd fields kept as text, which gives nearly any input some
// meaning.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// \n \r \t \\ \| \@ and \xHH; a backslash before anything else stays, with what
// follows it, so values such as C:\dir need no escaping.
std::string unescape(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // A backslash that ends the field has nothing to escape and stays.
        if (c != '\\' || i + 1 == field.size()) {
            out += c;
            continue;
        }
        const char next = field[i + 1];
        switch (next) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '\\':
        case '|':
        case '@': out += next; break;
        case 'x':
            // Needs two real hexadecimal digits: "\x41" becomes A, while in "\x4" the backslash
            // and x are copied and the 4 follows as plain text.
            if (i + 3 < field.size() && hexValue(field[i + 2]) >= 0 && hexValue(field[i + 3]) >= 0) {
                out += static_cast<char>(hexValue(field[i + 2]) * 16 + hexValue(field[i + 3]));
                // Passes the two digits; the increments after the switch and in the loop pass the
                // backslash and the x.
                i += 2;
                break;
            }
            out += "\\x";
            break;
        default:
            out += c;
            out += next;
            break;
        }
        ++i;
    }
    return out;
}

// The raw fields of a command's body, split at "|" not preceded by a backslash
// that is itself unescaped.
std::vector<std::string_view> splitFields(std::string_view body) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\\') {
            // Steps over the escaped character but leaves both in the field, since unescape
            // decodes them later: "a\|b|c" gives "a\|b" and "c".
            ++i;
            continue;
        }
        if (body[i] == '|') {
            fields.push_back(body.substr(start, i - start));
            start = i + 1;
        }
    }
    // Runs even for an empty body, so there is at least one field and fields[0] exists for the
    // caller.
    fields.push_back(body.substr(start));
    return fields;
}

std::string swapCase(std::string name) {
    for (char &c : name) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

// A name field: blanks, then "@" and a number picks a name of the loaded
// document (modulo their count), "~" after the number swaps its letter case,
// and the blanks before and the text after stay around it. Any other field is
// taken as it is, escapes decoded. pick returns the name for a number.
template <typename Pick>
std::string nameField(std::string_view raw, Pick pick, int *picked) {
    std::size_t at = 0;
    while (at < raw.size() && (raw[at] == ' ' || raw[at] == '\t')) ++at;
    // Tests the raw text, so "\@1" is not a reference and decodes to "@1".
    if (at == raw.size() || raw[at] != '@') return unescape(raw);
    std::size_t end = at + 1;
    unsigned long long number = 0;
    while (end < raw.size() && raw[end] >= '0' && raw[end] <= '9') {
        // Reduced at each digit so that a long number cannot overflow; "@1000005" therefore picks
        // with 2. "@" without digits picks with 0.
        number = (number * 10 + static_cast<unsigned>(raw[end] - '0')) % 1000003;
        ++end;
    }
    std::string name = pick(static_cast<std::size_t>(number), picked);
    if (end < raw.size() && raw[end] == '~') {
        name = swapCase(name);
        ++end;
    }
    // With the sections ab and cd, " @1~x" gives " CDx". The picked name is inserted as it is,
    // without decoding, because it is already the real name.
    return std::string(raw.substr(0, at)) + name + unescape(raw.substr(end));
}

int quoteOf(std::string_view field) {
    // Only the first character counts; anything but a quote character means no quote.
    if (field.empty()) return 0;
    return field[0] == '"' ? '"' : field[0] == '\'' ? '\'' : 0;
}

}  // namespace

// Copies the names, so nothing here points into the document. keys has one entry per section, in
// the same order, even for a section without items; parseEditScript uses one index for both.
LoadedNames loadedNames(const IniFile *file) {
    LoadedNames names;
    for (int s = 1; s <= iniListCount(file->sections); ++s) {
        IniSection *section = nullptr;
        iniListGet(file->sections, s, &section);
        names.sections.emplace_back(section->name);
        std::vector<std::string> keys;
        for (int i = 1; i <= iniListCount(section->items); ++i) {
            IniItem *item = nullptr;
            iniListGet(section->items, i, &item);
            keys.emplace_back(item->key);
        }
        names.keys.push_back(std::move(keys));
    }
    return names;
}

ScriptedInput splitScriptedInput(std::string_view rest) {
    // The separator counts only at the start of a line: "a=1\n%%\nsx" splits into "a=1\n" and
    // "sx", but "50%%\n" does not split. Without a separator the second part is empty.
    for (std::size_t at = rest.find("%%\n"); at != std::string_view::npos; at = rest.find("%%\n", at + 1)) {
        if (at == 0 || rest[at - 1] == '\n' || rest[at - 1] == '\r')
            return {std::string(rest.substr(0, at)), std::string(rest.substr(at + 3))};
    }
    return {std::string(rest), {}};
}

std::vector<Edit> parseEditScript(std::string_view script, const LoadedNames &names) {
    const auto pickSection = [&names](std::size_t n, int *picked) {
        // With no sections the name is empty and picked keeps its -1, which later tells pickKey
        // that no section was chosen.
        if (names.sections.empty()) return std::string();
        *picked = static_cast<int>(n % names.sections.size());
        return names.sections[static_cast<std::size_t>(*picked)];
    };
    std::vector<Edit> edits;
    // Only accepted edits count toward maxEdits; empty and unknown lines do not.
    while (!script.empty() && edits.size() < maxEdits) {
        const std::size_t end = script.find('\n');
        const std::string_view line = script.substr(0, end);
        script.remove_prefix(end == std::string_view::npos ? script.size() : end + 1);
        if (line.empty()) continue;
        const char op = line[0];
        if (op != 's' && op != 'r' && op != 'd') continue;
        const std::vector<std::string_view> fields = splitFields(line.substr(1));
        int sectionPicked = -1;
        Edit edit;
        edit.kind = op == 's' ? EditKind::set : op == 'r' ? EditKind::removeItem : EditKind::removeSection;
        // Must come before pickKey is made, because that lambda copies sectionPicked at its
        // creation.
        edit.section = nameField(fields[0], pickSection, &sectionPicked);
        // A key picked from the section just picked, else from all keys.
        const auto pickKey = [&names, sectionPicked](std::size_t n, int *) {
            if (sectionPicked >= 0 && !names.keys[static_cast<std::size_t>(sectionPicked)].empty()) {
                const auto &keys = names.keys[static_cast<std::size_t>(sectionPicked)];
                return keys[n % keys.size()];
            }
            std::size_t total = 0;
            for (const auto &keys : names.keys) total += keys.size();
            if (total == 0) return std::string();
            // Numbers the keys of all sections in one row: with the keys a, b in one section and c
            // in the next, 5 becomes 5 % 3 = 2, the first section takes off 2, and 0 picks c.
            n %= total;
            for (const auto &keys : names.keys) {
                if (n < keys.size()) return keys[n];
                n -= keys.size();
            }
            return std::string();
        };
        int keyPicked = -1;
        // Fields are optional from here on; a missing one leaves the default of Edit, and fields
        // beyond the fourth are ignored.
        if (fields.size() > 1) edit.key = nameField(fields[1], pickKey, &keyPicked);
        if (fields.size() > 2) edit.value = unescape(fields[2]);
        if (fields.size() > 3) edit.quote = quoteOf(fields[3]);
        // The C API sees each text up to its first NUL byte; so do the checks.
        for (std::string *text : {&edit.section, &edit.key, &edit.value}) text->resize(std::strlen(text->c_str()));
        edits.push_back(std::move(edit));
    }
    return edits;
}

std::string printable(std::string_view text) {
    std::string out;
    // unsigned char keeps a byte such as 0xE9 at two hex digits, so hex needs room for four
    // characters and the NUL. The backslash is itself written as \x5C, so the output can be read
    // back without doubt.
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

// Shows a line feed as \x0A followed by a real line break, so long texts keep their lines in a
// report.
std::string printableText(std::string_view text) {
    std::string out;
    // start may equal the size: a text ending in a line feed has one last, empty piece, which ends
    // the loop.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = text.find('\n', start);
        out += printable(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        out += "\\x0A\n";
        start = end + 1;
    }
    return out;
}

// Shows the edit as the library call it stands for with its result, as in iniRemoveItem([s], [k])
// -> 1.
std::string describeEdit(const Edit &edit, int result) {
    const auto shown = [](const std::string &text) { return printable(text); };
    std::string text;
    switch (edit.kind) {
    case EditKind::set:
        text = "iniSetValue([" + shown(edit.section) + "], [" + shown(edit.key) + "], [" + shown(edit.value) + "], " +
               std::to_string(edit.quote) + ")";
        break;
    case EditKind::removeItem: text = "iniRemoveItem([" + shown(edit.section) + "], [" + shown(edit.key) + "])"; break;
    case EditKind::removeSection: text = "iniRemoveSection([" + shown(edit.section) + "])"; break;
    }
    return text + " -> " + std::to_string(result);
}

}  // namespace qxfuzz
