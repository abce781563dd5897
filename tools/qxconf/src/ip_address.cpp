// IP address texts, read by the rules of the system's inet_pton: four decimal
// parts from 0 to 255 without leading zeros; eight groups of up to four hex
// digits, one run of them shortened to "::", the last two may be IPv4.
#include "ip_address.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace qxconf {
namespace {

// Reads the text part by part and accepts it only as a whole: anything before, between or after
// the four parts gives nullopt.
std::optional<std::array<uint8_t, 4>> ipv4(std::string_view text)
{
    std::array<uint8_t, 4> bytes{};
    size_t part = 0;
    size_t at = 0;
    while (part < 4) {
        size_t end = at;
        // The scan stops after four digits. That is enough to see that a part is too long, and the
        // parts that pass the next test are at most 999, so value cannot overflow.
        while (end < text.size() && end - at < 4 && text[end] >= '0' && text[end] <= '9')
            end++;
        size_t digits = end - at;
        // "0" is taken, "01" is not. An empty part, as in "1..2.3", has no digits and fails here.
        if (digits == 0 || digits > 3 || (digits > 1 && text[at] == '0')) {
            return std::nullopt;
        }
        int value = 0;
        for (size_t i = at; i < end; i++)
            value = value * 10 + (text[i] - '0');
        if (value > 255) {
            return std::nullopt;
        }
        bytes[part++] = static_cast<uint8_t>(value);
        // part is already raised, so below 4 means another part is due and needs a dot: "1.2.3"
        // fails after its third part.
        if (part < 4 && (end >= text.size() || text[end] != '.')) {
            return std::nullopt;
        }
        at = end + 1;
        // The fourth part must end the text, which turns away "1.2.3.4.5" and a trailing space.
        if (part == 4 && end != text.size()) {
            return std::nullopt;
        }
    }
    return bytes;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The 16-bit groups of one side of "::": up to four hex digits each, the last
// one possibly an IPv4 address (two groups) when mayEndInIpv4.
std::optional<std::vector<uint16_t>> groups(std::string_view text, bool mayEndInIpv4)
{
    std::vector<uint16_t> out;
    // An empty side is no error, which lets "::1", "1::" and "::" through. A text without "::"
    // that is empty fails later, having no eight groups.
    if (text.empty()) {
        return out;
    }
    size_t at = 0;
    while (true) {
        size_t end = text.find(':', at);
        std::string_view group = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (end == std::string_view::npos && mayEndInIpv4 && group.find('.') != std::string_view::npos) {
            std::optional<std::array<uint8_t, 4>> tail = ipv4(group);
            if (!tail) {
                return std::nullopt;
            }
            out.push_back(static_cast<uint16_t>((*tail)[0] << 8 | (*tail)[1]));
            out.push_back(static_cast<uint16_t>((*tail)[2] << 8 | (*tail)[3]));
            return out;
        }
        // An empty group comes from a single colon at either end, as in "1:". Four digits at most
        // keep value within 16 bits, so the cast below loses nothing.
        if (group.empty() || group.size() > 4) {
            return std::nullopt;
        }
        unsigned value = 0;
        for (char c : group) {
            int digit = hexDigit(c);
            if (digit < 0) {
                return std::nullopt;
            }
            value = value * 16 + static_cast<unsigned>(digit);
        }
        out.push_back(static_cast<uint16_t>(value));
        if (end == std::string_view::npos) {
            return out;
        }
        at = end + 1;
    }
}

std::optional<std::array<uint16_t, 8>> ipv6(std::string_view text)
{
    size_t gap = text.find("::");
    std::optional<std::vector<uint16_t>> head, tail;
    if (gap == std::string_view::npos) {
        head = groups(text, true);
        tail = std::vector<uint16_t>{};
        if (!head || head->size() != 8) {
            return std::nullopt;
        }
    } else {
        // The search starts one character after the gap, not two, so that ":::" is found as a
        // second, overlapping "::" and refused.
        if (text.find("::", gap + 1) != std::string_view::npos) {
            return std::nullopt;
        }
        head = groups(text.substr(0, gap), false);
        tail = groups(text.substr(gap + 2), true);
        // "::" stands for one group at least.
        if (!head || !tail || head->size() + tail->size() > 7) {
            return std::nullopt;
        }
    }
    // The array starts as zeros, the head fills it from the front and the tail from the back, so
    // what "::" stands for is left zero. "1::2:3" sets out[0] to 1, out[6] to 2 and out[7] to 3.
    std::array<uint16_t, 8> out{};
    for (size_t i = 0; i < head->size(); i++)
        out[i] = (*head)[i];
    for (size_t i = 0; i < tail->size(); i++)
        out[8 - tail->size() + i] = (*tail)[i];
    return out;
}

}  // namespace

// Gives equal addresses one text, so that callers can compare them as strings; nullopt means the
// text is no address.
std::optional<std::string> canonicalAddress(std::string_view text)
{
    if (text == "*") {
        return std::string(text);
    }
    if (std::optional<std::array<uint8_t, 4>> v4 = ipv4(text)) {
        return std::to_string((*v4)[0]) + "." + std::to_string((*v4)[1]) + "." + std::to_string((*v4)[2]) + "." +
               std::to_string((*v4)[3]);
    }
    if (text.size() > 2 && text.front() == '[' && text.back() == ']') {
        text = text.substr(1, text.size() - 2);
    }
    std::optional<std::array<uint16_t, 8>> v6 = ipv6(text);
    if (!v6) {
        return std::nullopt;
    }
    // All eight groups are written out in lower case without leading zeros: "::1" and "[0:0::1]"
    // both become "[0:0:0:0:0:0:0:1]".
    std::string out = "[";
    for (size_t i = 0; i < v6->size(); i++) {
        char group[8];
        std::snprintf(group, sizeof group, "%s%x", i ? ":" : "", (*v6)[i]);
        out += group;
    }
    return out + "]";
}

}  // namespace qxconf
