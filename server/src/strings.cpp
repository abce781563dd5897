/*
 * Collected strings: copies, formatting, joining, ${NAME} templates and
 * number text. Every result is a collected block that nothing marks yet, so
 * it lives until the next collection unless something keeps it.
 */
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "qxserver/runtime.h"
#include "text.h"

namespace qx {

char *cloneText(std::string_view text)
{
    auto *copy = static_cast<char *>(mprAllocMem(text.size() + 1, MPR_ALLOC_ZERO));
    if (copy && !text.empty()) {
        std::memcpy(copy, text.data(), text.size());
    }
    return copy;
}

char *formatText(const char *format, va_list args)
{
    // Most texts (an endpoint, a quoted path, a message) fit in a buffer on the
    // stack, and are then formatted once; a longer one is formatted again into
    // its block.
    char shortText[256];
    va_list first;
    va_copy(first, args);
    int length = std::vsnprintf(shortText, sizeof shortText, format, first);
    va_end(first);
    if (length < 0) {
        return nullptr;
    }
    const size_t size = static_cast<size_t>(length) + 1;
    auto *text = static_cast<char *>(mprAllocMem(size, 0));
    if (!text) {
        return nullptr;
    }
    if (size <= sizeof shortText) {
        std::memcpy(text, shortText, size);
    } else {
        std::vsnprintf(text, size, format, args);
    }
    return text;
}

}  // namespace qx

char *sclone(const char *text)
{
    return qx::cloneText(text ? text : "");
}

char *sfmt(const char *format, ...)
{
    if (!format) {
        return nullptr;
    }
    va_list args;
    va_start(args, format);
    char *text = qx::formatText(format, args);
    va_end(args);
    return text;
}

char *sjoin(const char *first, const char *second)
{
    size_t a = slen(first), b = slen(second);
    auto *text = static_cast<char *>(mprAllocMem(a + b + 1, MPR_ALLOC_ZERO));
    if (text) {
        if (a)
            std::memcpy(text, first, a);
        if (b)
            std::memcpy(text + a, second, b);
    }
    return text;
}

char *stemplate(const char *text, MprHash *vars)
{
    if (!text) {
        return nullptr;
    }
    std::string_view rest(text);
    std::string out;
    try {
        while (!rest.empty()) {
            size_t start = rest.find("${");
            size_t end = start == std::string_view::npos ? start : rest.find('}', start + 2);
            if (end == std::string_view::npos) {
                out.append(rest);
                break;
            }
            out.append(rest.substr(0, start));
            std::string name(rest.substr(start + 2, end - start - 2));
            bool known = false;
            for (MprKey *key = mprGetNextKey(vars, nullptr); key; key = mprGetNextKey(vars, key)) {
                if (name == key->key) {
                    known = true;
                    // A variable stored with no value expands to nothing.
                    if (key->data) {
                        out.append(static_cast<const char *>(key->data));
                    }
                    break;
                }
            }
            if (!known) {
                out.append(rest.substr(start, end - start + 1));
            }
            rest.remove_prefix(end + 1);
        }
    } catch (...) {
        return nullptr;
    }
    return qx::cloneText(out);
}

char *itos(int64_t value)
{
    return sfmt("%" PRId64, value);
}

size_t slen(const char *text)
{
    return text ? std::strlen(text) : 0;
}

int smatch(const char *a, const char *b)
{
    if (!a || !b) {
        return a == b;
    }
    return std::strcmp(a, b) == 0;
}
