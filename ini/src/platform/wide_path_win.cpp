// Windows: the library's path texts as the W file functions take them. ANSI
// ones keep what the A functions allow (at most MAX_PATH - 1 characters, full
// path included); UTF-8 ones may be longer, in the \\?\ form.
#include <cwchar>

#include "platform/wide_path_win.h"

namespace qxini::platform {
namespace {

constexpr wchar_t verbatimPrefix[] = L"\\\\?\\";
constexpr wchar_t devicePrefix[] = L"\\\\.\\";
constexpr wchar_t uncPrefix[] = L"\\\\?\\UNC\\";
constexpr DWORD prefixLength = 4;

bool startsWith(const wchar_t *text, const wchar_t *prefix) {
    return std::wcsncmp(text, prefix, std::wcslen(prefix)) == 0;
}

// Whether text is already in a form that the system takes without making it full.
bool systemForm(const wchar_t *text) { return startsWith(text, verbatimPrefix) || startsWith(text, devicePrefix); }

bool isUnc(const wchar_t *text) { return text[0] == L'\\' && text[1] == L'\\'; }

// Copies the pieces one after another into out (widePathRoom units); false
// when they do not fit.
bool join(wchar_t *out, const wchar_t *first, const wchar_t *second) {
    const std::size_t a = std::wcslen(first);
    const std::size_t b = std::wcslen(second);
    if (a + b + 1 > widePathRoom) return false;
    std::wmemcpy(out, first, a);
    std::wmemcpy(out + a, second, b + 1);
    return true;
}

}  // namespace

WidePath widen(const char *path, PathForm form) {
    WidePath out;
    const bool utf8 = form == PathForm::utf8;
    wchar_t given[widePathRoom];
    if (::MultiByteToWideChar(utf8 ? CP_UTF8 : CP_ACP, utf8 ? MB_ERR_INVALID_CHARS : 0, path, -1, given,
                              widePathRoom) <= 0) {
        if (::GetLastError() == ERROR_INSUFFICIENT_BUFFER) out.status = WideStatus::tooLong;
        return out;
    }
    // The A functions refuse a path of MAX_PATH characters before they look at it.
    if (!utf8 && std::wcslen(given) >= MAX_PATH) {
        out.status = WideStatus::tooLong;
        return out;
    }
    if (systemForm(given)) {
        std::wmemcpy(out.text, given, std::wcslen(given) + 1);
        out.status = WideStatus::ok;
        return out;
    }
    wchar_t full[widePathRoom];
    const DWORD length = ::GetFullPathNameW(given, widePathRoom, full, nullptr);
    if (length == 0) {
        if (tooLongError(::GetLastError())) out.status = WideStatus::tooLong;
        return out;
    }
    if (length >= widePathRoom || (!utf8 && length >= MAX_PATH)) {
        out.status = WideStatus::tooLong;
        return out;
    }
    bool fits = true;
    if (length < MAX_PATH)
        std::wmemcpy(out.text, full, length + 1);
    else if (isUnc(full))
        fits = join(out.text, uncPrefix, full + 2);
    else
        fits = join(out.text, verbatimPrefix, full);
    out.status = fits ? WideStatus::ok : WideStatus::tooLong;
    return out;
}

DWORD ntPath(const WidePath &path, wchar_t (&out)[widePathRoom]) {
    const wchar_t *text = path.text;
    bool fits;
    if (systemForm(text))
        fits = join(out, L"\\??\\", text + prefixLength);
    else if (isUnc(text))
        fits = join(out, L"\\??\\UNC\\", text + 2);
    else
        fits = join(out, L"\\??\\", text);
    return fits ? static_cast<DWORD>(std::wcslen(out)) : 0;
}

bool hasWildcard(const WidePath &path) {
    const wchar_t *name = systemForm(path.text) ? path.text + prefixLength : path.text;
    return std::wcspbrk(name, L"*?") != nullptr;
}

}  // namespace qxini::platform
