// The value decoders against simple references written from their definition:
// escape sequences, unsigned decimal numbers, True and False. The input is the
// value text (up to its first NUL, as the library sees C strings).
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "qxtest/documents.h"
#include "targets.h"

namespace qxfuzz {

namespace {

// Runs the library's decoders and typed getters on one text and compares each answer with a small
// reference parser kept here. The references share no code with the library, so a mistake has to
// be made twice to go unnoticed. The entry cuts the text at its first NUL, then hands it to the
// decoding check, the number check and the stored-value check, and last compares the hex digit
// function. The stored-value check reuses the same references on the trimmed text.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Gives 0 to 15 for a hexadecimal digit of either case and -1 for anything else. referenceDecode
// puts the -1 straight into its sum, so the result for a bad digit matters there too.
int hexValue(char c) {
    const std::string_view digits = "0123456789abcdef";
    const char lower = c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
    const std::size_t at = digits.find(lower);
    return at == std::string_view::npos || c == '\0' ? -1 : static_cast<int>(at);
}

// \\ is a backslash, \n and \t a line feed and a tab, \xHH one byte (a
// non-hexadecimal character counting as -1, the sum taken modulo 256; cut short
// by the end it gives nothing), a backslash before anything else drops out.
// A decoded NUL ends the text.
std::string referenceDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // A lone backslash at the very end is dropped.
        if (++i == text.size()) break;
        const char escaped = text[i];
        if (escaped == 'n') {
            out += '\n';
        } else if (escaped == 't') {
            out += '\t';
        } else if (escaped == 'x') {
            // i stands on the x, so this asks for two more characters. "\x4G" gives 16 * 4 - 1 =
            // 63, a question mark; "\x4" has size 3 and i 1, and 3 - 1 is not above 2, so nothing
            // is added.
            if (text.size() - i > 2) {
                out += static_cast<char>((16 * hexValue(text[i + 1]) + hexValue(text[i + 2])) & 0xFF);
            }
            // Skips the digits even when the escape is cut short, so a single leftover digit is
            // not copied as text. i may then pass the end, which the loop condition allows for.
            i += 2;
        } else {
            out += escaped;
        }
    }
    return out.substr(0, out.find('\0'));
}

struct Number {
    std::uint32_t value;
    bool negative;
};

// Blanks around, at most one sign, one or more digits, at most 4294967295.
std::optional<Number> referenceUnsigned(std::string_view text) {
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Reached with a sign alone as well as with blanks alone; neither is a number.
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Tested after each digit, so value is at most 4294967295 before the next step and the
        // product stays far below the 64-bit limit however long the text is.
        if (value > 4294967295u) return std::nullopt;
    }
    // The sign is reported beside the magnitude: "-5" gives 5 and true, and the caller decides
    // whether a minus is acceptable.
    return Number{static_cast<std::uint32_t>(value), negative};
}

bool equalsIgnoringCase(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Folds only ASCII letters, so the outcome does not depend on the locale.
        const char c = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
        const char w = word[i] >= 'a' && word[i] <= 'z' ? static_cast<char>(word[i] - 'a' + 'A') : word[i];
        if (c != w) return false;
    }
    return true;
}

void checkDecoding(const std::string &text) {
    char *decoded = nullptr;
    if (iniDecodeEscapes(text.c_str(), &decoded) != 0 || decoded == nullptr) fail("iniDecodeEscapes failed");
    const std::string got(decoded);
    // got holds its own copy by now, so the library's buffer can be released before the
    // comparison.
    iniFree(decoded);
    const std::string expected = referenceDecode(text);
    if (got != expected) fail("iniDecodeEscapes of [" + text + "] gave [" + got + "], not [" + expected + "]");
}

void checkUnsigned(const std::string &text) {
    // Marker values: if parsing fails, value must still be 12345 at the end.
    std::uint32_t value = 12345;
    std::int32_t negative = 7;
    const int result = iniParseUnsigned(text.c_str(), &value, &negative);
    const std::optional<Number> expected = referenceUnsigned(text);
    if ((result == 1) != expected.has_value())
        fail("iniParseUnsigned of [" + text + "] gave " + std::to_string(result));
    // expected can be read here because the check above has already matched a result of 1 with a
    // parsed number.
    if (result == 1 && (value != expected->value || (negative != 0) != expected->negative))
        fail("iniParseUnsigned of [" + text + "] gave " + std::to_string(value));
    if (result != 1 && value != 12345) fail("iniParseUnsigned changed the value of [" + text + "]");
}

// The typed queries of a value stored by iniSetValue (which trims it).
void checkQueries(const std::string &text) {
    qxtest::Document file(iniCreate());
    if (!file || iniSetValue(file.get(), "s", "k", text.c_str(), 0) != 1) fail("iniSetValue failed");
    // The getters see the trimmed value, so the expectations must be built from it and not from
    // text.
    const std::string_view stored = trimmed(text);

    std::int32_t flag = -1;
    const int boolean = iniGetBoolean(file.get(), "s", "k", &flag);
    // An empty value counts as no answer (0), not as a wrong one; other text that is neither word
    // is an error.
    const int expectedBoolean = stored.empty()                        ? 0
                                : equalsIgnoringCase(stored, "TRUE")  ? 1
                                : equalsIgnoringCase(stored, "FALSE") ? 1
                                                                      : INI_ERR_NOT_BOOLEAN;
    if (boolean != expectedBoolean) fail("iniGetBoolean of [" + text + "] gave " + std::to_string(boolean));
    if (boolean == 1 && flag != (equalsIgnoringCase(stored, "TRUE") ? 1 : 0))
        fail("iniGetBoolean value of [" + text + "]");

    std::uint32_t number = 99;
    const int integer = iniGetInteger(file.get(), "s", "k", &number);
    const std::optional<Number> parsed = referenceUnsigned(stored);
    // A minus sign makes the value no number for this getter, even in "-0", though
    // iniParseUnsigned accepts it.
    const int expectedInteger = stored.empty() ? 0 : parsed && !parsed->negative ? 1 : INI_ERR_NOT_NUMBER;
    if (integer != expectedInteger) fail("iniGetInteger of [" + text + "] gave " + std::to_string(integer));
    if (integer == 1 && number != parsed->value) fail("iniGetInteger value of [" + text + "]");

    const char *decoded = nullptr;
    // Unlike the typed getters, this one must return 1 for an empty value too.
    if (iniGetDecodedString(file.get(), "s", "k", &decoded) != 1 || referenceDecode(stored) != decoded)
        fail("iniGetDecodedString of [" + text + "]");
}

}  // namespace

int decodersTarget(const std::uint8_t *data, std::size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    // The reference works on a sized string and the library on c_str(); cutting at the NUL gives
    // both the same text.
    text = text.substr(0, text.find('\0'));
    checkDecoding(text);
    checkUnsigned(text);
    checkQueries(text);
    const auto checkHexDigit = [](int c) {
        if (iniHexDigitValue(c) != (c >= 0 ? hexValue(static_cast<char>(c)) : -1))
            fail("iniHexDigitValue(" + std::to_string(c) + ")");
    };
    // The empty input pays for the full sweep of -1 to 255; other inputs test just their first
    // byte, which keeps them fast.
    if (text.empty()) {
        for (int c = -1; c < 256; ++c) checkHexDigit(c);
    } else {
        // The cast keeps bytes above 127 from turning negative where char is signed.
        checkHexDigit(static_cast<unsigned char>(text[0]));
    }
    return 0;
}

}  // namespace qxfuzz
