// The form of a value on its line: which quote (if any) goes around it so
// that the reader's trimming and quote stripping give it back, and where a
// long value is cut into continuation parts that each read back.
#include "writing/value_form.h"

#include <algorithm>
#include <new>

#include "qxini/ini.h"
#include "reading/line_breaks.h"
#include "core/text.h"

namespace qxini {
namespace {

bool strips(int quote, std::uint32_t parseFlags) {
    return (quote == '"' && (parseFlags & INI_PARSE_DOUBLE_QUOTES) != 0) ||
           (quote == '\'' && (parseFlags & INI_PARSE_SINGLE_QUOTES) != 0);
}

bool enclosedIn(std::string_view text, char quote) {
    return text.size() >= 2 && text.front() == quote && text.back() == quote;
}

}  // namespace

bool valueFitsOneLine(std::string_view value) {
    const char *end = value.data() + value.size();
    return findTerminator(value.data(), end) == end;
}

bool readsBackBare(std::string_view text, std::uint32_t parseFlags) {
    if (text.empty()) return (parseFlags & INI_PARSE_EMPTY_VALUES) != 0;
    if (isSpace(text.front()) || isSpace(text.back())) return false;
    if ((parseFlags & INI_PARSE_DOUBLE_QUOTES) != 0 && enclosedIn(text, '"')) return false;
    return (parseFlags & INI_PARSE_SINGLE_QUOTES) == 0 || !enclosedIn(text, '\'');
}

int valueQuote(std::string_view value, int wanted, std::uint32_t parseFlags) {
    if (!valueFitsOneLine(value)) return INI_ERR_EMPTY_NAME;
    // A quote the reader keeps would become part of the value.
    if (wanted != 0 && strips(wanted, parseFlags)) return wanted;
    if (readsBackBare(value, parseFlags)) return 0;
    // Only the one enclosing pair is stripped, so quotes at the value's own
    // ends survive inside it.
    if (strips('"', parseFlags)) return '"';
    if (strips('\'', parseFlags)) return '\'';
    return INI_ERR_EMPTY_NAME;
}

int cutParts(std::string_view value, std::size_t room, int splitChar, int quote, std::uint32_t parseFlags,
             PartLengths &out) {
    try {
        out.clear();
        if (room == 0) return INI_ERR_LINE_LENGTH;
        if (value.empty()) {
            out.push_back(0);
            return INI_OK;
        }
        const std::size_t size = value.size();
        const auto splitsAfter = [&](std::size_t end) {
            return splitChar != 0 && static_cast<signed char>(value[end - 1]) == splitChar;
        };
        if (quote != 0) {
            // Any cut of a quoted value reads back.
            for (std::size_t at = 0; at < size;) {
                std::size_t n = std::min(room, size - at);
                if (size - at >= room && splitChar != 0) {
                    for (std::size_t i = n; i > 0; --i)
                        if (splitsAfter(at + i)) {
                            n = i;
                            break;
                        }
                }
                out.push_back(n);
                at += n;
            }
            return INI_OK;
        }
        // Unquoted parts are trimmed and stripped one by one on reading, so a
        // cut must not leave a part that loses bytes. The longest such part
        // is taken at each step; only when that strands a rest that cannot be
        // cut is the cut found from the end (best[at]: the part to take at at,
        // 0 when the rest from at cannot be cut), which then takes at each
        // step the longest part whose rest can be cut.
        const auto choose = [&](std::size_t at, auto restCuts) {
            const auto usable = [&](std::size_t n) {
                return restCuts(at + n) && readsBackBare(value.substr(at, n), parseFlags);
            };
            const std::size_t longest = std::min(room, size - at);
            if (size - at < room && usable(size - at)) return size - at;
            for (std::size_t n = longest; splitChar != 0 && n > 0; --n)
                if (splitsAfter(at + n) && usable(n)) return n;
            for (std::size_t n = longest; n > 0; --n)
                if (usable(n)) return n;
            return std::size_t{0};
        };
        const auto anyRest = [](std::size_t) { return true; };
        for (std::size_t at = 0; at < size;) {
            const std::size_t n = choose(at, anyRest);
            if (n == 0) break;
            out.push_back(n);
            at += n;
            if (at == size) return INI_OK;
        }
        out.clear();
        PartLengths best(size + 1, 0);
        const auto cuttable = [&](std::size_t end) { return end == size || best[end] != 0; };
        for (std::size_t at = size; at-- > 0;) best[at] = choose(at, cuttable);
        for (std::size_t at = 0; at < size; at += best[at]) {
            if (best[at] == 0) {
                out.clear();
                return INI_ERR_LINE_LENGTH;
            }
            out.push_back(best[at]);
        }
        return INI_OK;
    } catch (const std::bad_alloc &) {
        return INI_ERR_NOMEM;
    }
}

}  // namespace qxini
