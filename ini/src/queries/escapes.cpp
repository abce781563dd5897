// Decoding of the escape sequences of stored values (\\, \n, \t, \xHH and a
// backslash before any other character). Stored values are never changed;
// each decoded query decodes afresh.
#include <cstring>
#include <string_view>

#include "core/alloc.h"
#include "qxini/ini.h"

namespace {

// Decodes text into out, which has room for text.size() + 1 bytes (decoding
// never lengthens text). Returns the number of bytes written before the NUL.
std::size_t decodeInto(std::string_view text, char *out) {
    std::size_t length = 0;
    bool pending = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\\') {
            if (pending) out[length++] = '\\';
            pending = !pending;
            continue;
        }
        if (!pending) {
            out[length++] = ch;
        } else if (ch == 'n') {
            out[length++] = '\n';
        } else if (ch == 't') {
            out[length++] = '\t';
        } else if (ch == 'x') {
            // An x escape cut short by the end of the value decodes to
            // nothing; the end is never read past.
            if (text.size() - i - 1 >= 2) {
                const int high = iniHexDigitValue(static_cast<unsigned char>(text[i + 1]));
                const int low = iniHexDigitValue(static_cast<unsigned char>(text[i + 2]));
                out[length++] = static_cast<char>(static_cast<unsigned char>(16 * high + low));
            }
            i += 2;
        } else {
            out[length++] = ch;
        }
        pending = false;
    }
    out[length] = '\0';
    return length;
}

}  // namespace

// 0 to 15 for a hexadecimal digit of either case, -1 for anything else.
extern "C" int iniHexDigitValue(int ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// INI_OK with *out a new block the caller releases with iniFree; INI_ERR_NOMEM with *out none.
// A decoded NUL byte ends the result. INI_ERR_INVALID for a none text or out.
extern "C" int iniDecodeEscapes(const char *text, char **out) {
    if (out == nullptr) return INI_ERR_INVALID;
    *out = nullptr;
    if (text == nullptr) return INI_ERR_INVALID;
    const std::string_view source = text;
    qxini::Owned<char> work(static_cast<char *>(qxini::allocate(source.size() + 1)));
    if (!work) return INI_ERR_NOMEM;
    decodeInto(source, work.get());
    char *copy = qxini::copyText(work.get(), std::strlen(work.get()));
    if (copy == nullptr) return INI_ERR_NOMEM;
    *out = copy;
    return INI_OK;
}
