// Reading an unsigned 32-bit decimal number with optional surrounding white
// space and one optional sign, reported apart from the magnitude.
#include <cstdint>
#include <string_view>

#include "qxini/ini.h"
#include "core/text.h"

// 1 with *value the magnitude and *negative set for a "-" sign; 0 when the
// text is not such a number (then *value is untouched); INI_ERR_INVALID for a none
// argument, with nothing stored.
extern "C" int iniParseUnsigned(const char *text, uint32_t *value, int32_t *negative) {
    if (text == nullptr || value == nullptr || negative == nullptr) return INI_ERR_INVALID;
    *negative = 0;
    constexpr std::uint32_t limitTenth = 429496729;  // 4294967295 / 10
    std::uint32_t number = 0;
    int digits = 0;
    bool signSeen = false;
    bool trailing = false;
    for (const char ch : std::string_view(text)) {
        if (trailing) {
            if (!qxini::isSpace(ch)) return 0;
        } else if (qxini::isSpace(ch)) {
            if (signSeen || digits > 0) trailing = true;
        } else if (ch == '+' || ch == '-') {
            if (signSeen || digits > 0) return 0;
            if (ch == '-') *negative = 1;
            signSeen = true;
        } else if (qxini::isDigit(ch)) {
            const auto digit = static_cast<std::uint32_t>(ch - '0');
            if (number > limitTenth || (number == limitTenth && digit > 5)) return 0;
            number = 10 * number + digit;
            ++digits;
        } else {
            return 0;
        }
    }
    if (digits == 0) return 0;
    *value = number;
    return 1;
}
