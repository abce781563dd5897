// Repairing a JSON document's texts before it is printed: nlohmann's dump
// refuses a string that is not UTF-8, and INI files, section names, keys and
// paths are bytes in whatever code page their writer used.
#include "json_output.h"

#include <string>

namespace qxini_tool {
namespace {

using nlohmann::json;

constexpr const char *replacement = "\xEF\xBF\xBD";  // U+FFFD

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at text[at], or 0 when the byte
// there begins none (an overlong form, a surrogate, beyond U+10FFFF, cut off).
std::size_t utf8SequenceLength(const std::string &text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;  // the range of the second byte, narrower after some leads
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!continuation(byte(i))) return 0;
    return length;
}

bool validUtf8(const std::string &text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8SequenceLength(text, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string repaired(const std::string &text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8SequenceLength(text, at);
        if (length == 0) {
            out += replacement;
            ++at;
        } else {
            out.append(text, at, length);
            at += length;
        }
    }
    return out;
}

std::string hexBytes(const std::string &text) {
    constexpr const char *digits = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        out += digits[byte >> 4];
        out += digits[byte & 0x0F];
    }
    return out;
}

// A reference token of a JSON Pointer: "~" and "/" escaped.
std::string token(const std::string &name) {
    std::string out;
    for (const char c : name) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

void repair(json &node, const std::string &pointer, json &notUtf8) {
    if (node.is_string()) {
        const std::string &text = node.get_ref<const std::string &>();
        if (validUtf8(text)) return;
        notUtf8[pointer] = hexBytes(text);
        node = repaired(text);
    } else if (node.is_array()) {
        for (std::size_t i = 0; i < node.size(); ++i) repair(node[i], pointer + "/" + std::to_string(i), notUtf8);
    } else if (node.is_object()) {
        for (auto &[name, value] : node.items()) repair(value, pointer + "/" + token(name), notUtf8);
    }
}

}  // namespace

void printJson(std::ostream &out, json document) {
    json notUtf8 = json::object();
    repair(document, "", notUtf8);
    if (!notUtf8.empty()) document["not_utf8"] = std::move(notUtf8);
    // Every string is UTF-8 now; the replacing handler only makes sure that
    // a dump can never throw.
    out << document.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
}

}  // namespace qxini_tool
