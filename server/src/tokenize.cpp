/*
 * maTokenize: reads a directive's argument text by a small format of words,
 * quoted strings, paths, numbers and the rest of the line.
 */
#include <cstdarg>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server_impl.h"
#include "text.h"

namespace qx {
namespace {

void skipBlanks(std::string_view &text)
{
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
}

// A word, or a string in double quotes (which may hold blanks), without its
// quotes. false when there is none or a quote is not closed.
bool takeWord(std::string_view &text, std::string_view &word)
{
    skipBlanks(text);
    if (text.empty()) {
        return false;
    }
    if (text.front() == '"') {
        size_t end = text.find('"', 1);
        if (end == std::string_view::npos) {
            return false;
        }
        word = text.substr(1, end - 1);
        text.remove_prefix(end + 1);
        // A closing quote must end the token.
        return text.empty() || isBlank(text.front());
    }
    size_t end = 0;
    while (end < text.size() && !isBlank(text[end])) {
        end++;
    }
    word = text.substr(0, end);
    text.remove_prefix(end);
    return true;
}

bool takeNumber(std::string_view &text, int *number)
{
    std::string_view word;
    if (!takeWord(text, word) || word.empty() || word.size() > 11) {
        return false;
    }
    std::string digits(word);
    char *end = nullptr;
    long long value = std::strtoll(digits.c_str(), &end, 10);
    if (*end != '\0' || value < INT32_MIN || value > INT32_MAX) {
        return false;
    }
    *number = static_cast<int>(value);
    return true;
}

}  // namespace

}  // namespace qx

int maTokenize(MaState *state, const char *value, const char *format, ...)
{
    if (!format) {
        return 0;
    }
    std::string_view text(value ? value : "");
    va_list args;
    va_start(args, format);
    int ok = 1;
    for (const char *f = format; *f && ok; f++) {
        if (qx::isBlank(*f)) {
            qx::skipBlanks(text);
            continue;
        }
        if (*f != '%') {
            qx::skipBlanks(text);
            ok = !text.empty() && text.front() == *f;
            if (ok) {
                text.remove_prefix(1);
            }
            continue;
        }
        std::string_view word;
        switch (*++f) {
        case 'S':
        case 'P': {
            char **out = va_arg(args, char **);
            if (!qx::takeWord(text, word) || word.empty()) {
                ok = 0;
                break;
            }
            std::string token(word);
            char *result =
                *f == 'P' ? mprJoinPath(qx::configDirOf(state).c_str(), token.c_str()) : qx::cloneText(token);
            ok = result != nullptr;
            *out = result;
            break;
        }
        case 'N':
            ok = qx::takeNumber(text, va_arg(args, int *));
            break;
        case '*': {
            char **out = va_arg(args, char **);
            *out = qx::cloneText(qx::trimBlanks(text));
            ok = *out != nullptr;
            text = {};
            break;
        }
        default:
            ok = 0;
            f--;
        }
    }
    va_end(args);
    // Text left over means the value had more than the format asked for.
    qx::skipBlanks(text);
    return ok && text.empty();
}
